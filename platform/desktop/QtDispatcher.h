// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Dispatcher.h"

#include <functional>
#include <memory>

class QObject;

// Posts tasks to the Qt event loop of the thread that created it (the interface thread).
class QtDispatcher final : public Dispatcher {
public:
    // Must be created on the interface thread, after the Qt application object.
    QtDispatcher();
    ~QtDispatcher() override;
    QtDispatcher(const QtDispatcher&) = delete;
    QtDispatcher& operator=(const QtDispatcher&) = delete;

    // Queues `task` for the event loop, after the tasks posted before it. Safe from any thread; tasks
    // still queued when the dispatcher is destroyed never run.
    void post(std::function<void()> task) override;

private:
    std::unique_ptr<QObject> context_;
};
