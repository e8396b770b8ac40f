// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Deterministic stand-ins for the platform services that touch time, threads and the desktop. Nothing
// here sleeps or starts a thread: tests drive time and work explicitly.

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/EditorServices.h"
#include "platform/Background.h"
#include "platform/Desktop.h"
#include "platform/Dispatcher.h"
#include "platform/Timers.h"

// Collects posted tasks; runAll() runs them (and what they post) on the calling thread.
class ManualDispatcher final : public Dispatcher {
public:
    void post(std::function<void()> task) override { tasks_.push_back(std::move(task)); }

    // Runs queued tasks until none is left; returns how many ran.
    int runAll() {
        int count = 0;
        while (!tasks_.empty()) {
            auto task = std::move(tasks_.front());
            tasks_.pop_front();
            task();
            ++count;
        }
        return count;
    }
    size_t queued() const noexcept { return tasks_.size(); }

private:
    std::deque<std::function<void()>> tasks_;
};

// A virtual clock: timers fire, in due order, only when the test advances time.
class ManualTimers final : public Timers {
public:
    std::unique_ptr<Timer> start(std::chrono::nanoseconds delay, std::function<void()> callback) override {
        auto alive = std::make_shared<bool>(true);
        entries_.emplace(std::make_pair(now_ + delay, sequence_++), Entry{std::move(callback), alive});
        return std::make_unique<Handle>(alive);
    }

    // Moves the clock forward by `step`, firing every timer that falls due on the way.
    void advance(std::chrono::nanoseconds step) {
        const std::chrono::nanoseconds end = now_ + step;
        while (!entries_.empty() && entries_.begin()->first.first <= end) {
            // Taken out before it runs, since a callback may start other timers.
            const auto first = entries_.begin();
            now_ = first->first.first;
            Entry entry = std::move(first->second);
            entries_.erase(first);
            if (*entry.alive) {
                *entry.alive = false;
                entry.callback();
            }
        }
        now_ = end;
    }

    std::chrono::nanoseconds now() const noexcept { return now_; }

    // Number of timers still armed.
    size_t pending() const {
        size_t count = 0;
        for (const auto& [key, entry] : entries_) {
            count += *entry.alive ? 1 : 0;
        }
        return count;
    }

private:
    struct Entry {
        std::function<void()> callback;
        std::shared_ptr<bool> alive;
    };
    struct Handle final : Timer {
        explicit Handle(std::shared_ptr<bool> a) : alive(std::move(a)) {}
        ~Handle() override { *alive = false; }
        std::shared_ptr<bool> alive;
    };
    std::chrono::nanoseconds now_{0};
    uint64_t sequence_ = 0;
    std::map<std::pair<std::chrono::nanoseconds, uint64_t>, Entry> entries_;
};

// Keeps background work until the test runs it, on the test's thread.
class ManualBackground final : public Background {
public:
    void run(Priority priority, std::function<void()> work) override {
        jobs_.push_back({priority, std::move(work)});
    }

    // Runs the oldest queued job; false when there is none.
    bool runNext() {
        if (jobs_.empty()) {
            return false;
        }
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        job.work();
        return true;
    }
    void runAll() {
        while (runNext()) {
        }
    }
    size_t queued() const noexcept { return jobs_.size(); }
    std::optional<Priority> nextPriority() const {
        return jobs_.empty() ? std::nullopt : std::optional(jobs_.front().priority);
    }

private:
    struct Job {
        Priority priority;
        std::function<void()> work;
    };
    std::deque<Job> jobs_;
};

// Answers panels with what the test set, and records what was asked.
class FakePanels final : public FilePanels {
public:
    std::optional<std::vector<std::filesystem::path>> files;
    std::optional<std::filesystem::path> save;
    int filesShown = 0;
    int saveShown = 0;
    std::string suggestedName;
    std::vector<std::string> lastExtensions;

    std::optional<std::vector<std::filesystem::path>> chooseFiles(
        const std::vector<std::string>& extensions) override {
        ++filesShown;
        lastExtensions = extensions;
        return files;
    }
    std::optional<std::filesystem::path> chooseSave(const std::string& name,
                                                    const std::vector<std::string>& extensions) override {
        ++saveShown;
        suggestedName = name;
        lastExtensions = extensions;
        return save;
    }
};

class FakeClipboard final : public Clipboard {
public:
    std::vector<uint8_t> bytes;
    std::filesystem::path file;
    int sets = 0;
    std::filesystem::path folder;  // empty: a folder in the temporary folder
    std::filesystem::path copyFolder() const override {
        return folder.empty() ? std::filesystem::temp_directory_path() / "orvigif-copies" : folder;
    }
    void setGIF(std::span<const uint8_t> data, const std::filesystem::path& path) override {
        bytes.assign(data.begin(), data.end());
        file = path;
        ++sets;
    }
};

class FakeFileManager final : public FileManager {
public:
    std::vector<std::filesystem::path> revealed;
    std::function<void(const std::string&)> failed;  // the last caller's
    void reveal(const std::filesystem::path& file,
                std::function<void(const std::string& problem)> whenFailed) override {
        revealed.push_back(file);
        failed = std::move(whenFailed);
    }
};

// Every fake service that touches time, threads and the desktop, for fixtures that build an editor or
// the windows; derive from it to use the members by name.
struct FakeDesktop {
    ManualDispatcher dispatcher;
    ManualTimers timers;
    ManualBackground background;
    FakePanels panels;
    FakeClipboard clipboard;
    FakeFileManager fileManager;

    // The editor's services over these fakes and `media`.
    EditorServices editorServices(const MediaServices& media) {
        return {media, dispatcher, timers, background, panels, clipboard, fileManager};
    }
};
