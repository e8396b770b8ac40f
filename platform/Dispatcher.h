// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

// Hands work to the interface thread.
class Dispatcher {
public:
    virtual ~Dispatcher() = default;

    // Runs `task` on the interface thread later, after the tasks posted before it. Safe from any thread.
    virtual void post(std::function<void()> task) = 0;
};
