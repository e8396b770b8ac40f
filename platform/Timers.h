// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <functional>
#include <memory>

// A pending timer; destroying it cancels the callback if it has not run yet.
class Timer {
public:
    virtual ~Timer() = default;
};

// One-shot timers on the interface thread (playback sleeps, the estimate's debounce).
class Timers {
public:
    virtual ~Timers() = default;

    // Calls `callback` on the interface thread once `delay` has passed, unless the returned timer has
    // been destroyed by then. Called on the interface thread.
    virtual std::unique_ptr<Timer> start(std::chrono::nanoseconds delay, std::function<void()> callback) = 0;
};
