// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Timers.h"

#include <chrono>
#include <functional>
#include <memory>

// One-shot timers on the Qt event loop of the thread that uses them (the interface thread).
class QtTimers final : public Timers {
public:
    // Calls `callback` from the event loop once `delay` (rounded up to whole milliseconds) has passed,
    // unless the returned timer has been destroyed by then. The callback may destroy its own timer.
    std::unique_ptr<Timer> start(std::chrono::nanoseconds delay, std::function<void()> callback) override;
};
