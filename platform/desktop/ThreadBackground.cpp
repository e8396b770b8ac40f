// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/ThreadBackground.h"

#include <sys/resource.h>
#include <unistd.h>

namespace {

// Utility work (the size estimate) yields to the interface and to the user's own jobs.
constexpr int utilityNiceness = 5;

void lowerPriority() {
    // On Linux a thread's nice value is its own; failure only leaves it at the normal priority.
    const int current = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), current + utilityNiceness);
}

}  // namespace

ThreadBackground::~ThreadBackground() {
    std::map<uint64_t, std::thread> running;
    {
        std::lock_guard lock(mutex_);
        running.swap(threads_);
    }
    // Not under the lock: a finishing thread takes it to record itself.
    for (auto& [id, thread] : running) {
        thread.join();
    }
}

void ThreadBackground::run(Priority priority, std::function<void()> work) {
    std::lock_guard lock(mutex_);
    joinFinished();
    const uint64_t id = next_++;
    // The new thread records itself only after this lock is released, so it is in the map by then.
    threads_.emplace(id, std::thread([this, id, priority, work = std::move(work)]() mutable {
                         if (priority == Priority::utility) {
                             lowerPriority();
                         }
                         work();
                         work = nullptr;
                         std::lock_guard finishing(mutex_);
                         finished_.push_back(id);
                     }));
}

void ThreadBackground::joinFinished() {
    for (const uint64_t id : finished_) {
        if (auto found = threads_.find(id); found != threads_.end()) {
            found->second.join();
            threads_.erase(found);
        }
    }
    finished_.clear();
}
