// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/QtDispatcher.h"

#include <QMetaObject>
#include <QObject>

QtDispatcher::QtDispatcher() : context_(std::make_unique<QObject>()) {}

QtDispatcher::~QtDispatcher() = default;

void QtDispatcher::post(std::function<void()> task) {
    // A queued call becomes an event posted to the context's thread; posting is thread-safe and events
    // to one receiver are delivered in the order they were posted.
    QMetaObject::invokeMethod(
        context_.get(), [task = std::move(task)] { task(); }, Qt::QueuedConnection);
}
