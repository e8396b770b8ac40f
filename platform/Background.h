// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

// Runs work away from the interface thread.
class Background {
public:
    virtual ~Background() = default;

    enum class Priority { userInitiated, utility };

    // Runs `work` on a background thread; returns at once. `work` must not throw.
    virtual void run(Priority priority, std::function<void()> work) = 0;
};
