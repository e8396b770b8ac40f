// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

// Ends a subscription when destroyed (or reset). Move-only.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            reset();
            cancel_ = std::exchange(other.cancel_, nullptr);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { reset(); }

    void reset() {
        if (cancel_) {
            std::exchange(cancel_, nullptr)();
        }
    }

private:
    std::function<void()> cancel_;
};

// A list of change callbacks of one observed object. Interface thread only.
class Observers {
public:
    Observers() : state_(std::make_shared<State>()) {}
    Observers(const Observers&) = delete;
    Observers& operator=(const Observers&) = delete;

    // Calls `callback` after every change until the subscription ends; it may outlive this object.
    [[nodiscard]] Subscription subscribe(std::function<void()> callback) {
        const int id = state_->next++;
        state_->entries.push_back({id, std::move(callback)});
        std::weak_ptr<State> weak = state_;
        return Subscription([weak, id] {
            if (auto state = weak.lock()) {
                std::erase_if(state->entries, [id](const Entry& entry) { return entry.id == id; });
            }
        });
    }

    // Calls every callback in subscription order. Callbacks may subscribe or unsubscribe meanwhile.
    void notify() const {
        const std::shared_ptr<State> state = state_;
        const std::vector<Entry> entries = state->entries;
        for (const Entry& entry : entries) {
            // Skip callbacks unsubscribed by an earlier one in this round.
            const bool live = std::any_of(state->entries.begin(), state->entries.end(),
                                          [&](const Entry& e) { return e.id == entry.id; });
            if (live) {
                entry.callback();
            }
        }
    }

private:
    struct Entry {
        int id;
        std::function<void()> callback;
    };
    struct State {
        std::vector<Entry> entries;
        int next = 0;
    };
    std::shared_ptr<State> state_;
};
