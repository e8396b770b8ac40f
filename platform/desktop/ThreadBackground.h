// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Background.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

// Runs each piece of work on a thread of its own; utility work runs at a lower scheduling priority.
class ThreadBackground final : public Background {
public:
    ThreadBackground() = default;
    // Waits for the work still running: jobs are cancelled by their owners, this only makes sure no
    // thread outlives the services it uses.
    ~ThreadBackground() override;
    ThreadBackground(const ThreadBackground&) = delete;
    ThreadBackground& operator=(const ThreadBackground&) = delete;

    // Starts `work` on a new thread and returns at once. Safe from any thread.
    void run(Priority priority, std::function<void()> work) override;

private:
    void joinFinished();  // with mutex_ held

    std::mutex mutex_;
    uint64_t next_ = 0;
    std::map<uint64_t, std::thread> threads_;
    std::vector<uint64_t> finished_;
};
