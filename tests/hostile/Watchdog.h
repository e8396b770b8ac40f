// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>

// A hang detector, not a timing assertion: runs `work` on its own thread and waits a generous bound for
// it. Work that never finishes fails the test and is abandoned (its thread is left running, so `work`
// must own, or outlive the process with, whatever it uses).
template <typename Result>
std::optional<Result> finishes(std::function<Result()> work, const std::string& what,
                               std::chrono::seconds bound = std::chrono::seconds(60)) {
    auto future = std::make_unique<std::future<Result>>(std::async(std::launch::async, std::move(work)));
    if (future->wait_for(bound) != std::future_status::ready) {
        ADD_FAILURE() << what << " did not finish within " << bound.count() << " s";
        // A future from std::async joins its thread when destroyed: keep this one for ever.
        static_cast<void>(future.release());
        return std::nullopt;
    }
    return future->get();
}

// The process's peak resident set so far, in bytes.
inline int64_t peakResidentBytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<int64_t>(usage.ru_maxrss) * 1024;
}
