// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/QtTimers.h"

#include <QObject>
#include <QTimer>

namespace {

// Destroying the context object drops the pending single shot; the flag also covers a timer that is
// destroyed while its event is already being delivered.
class QtTimer final : public Timer {
public:
    QtTimer() : context(std::make_unique<QObject>()), alive(std::make_shared<bool>(true)) {}
    ~QtTimer() override { *alive = false; }
    QtTimer(const QtTimer&) = delete;
    QtTimer& operator=(const QtTimer&) = delete;

    std::unique_ptr<QObject> context;
    std::shared_ptr<bool> alive;
};

}  // namespace

std::unique_ptr<Timer> QtTimers::start(std::chrono::nanoseconds delay, std::function<void()> callback) {
    auto timer = std::make_unique<QtTimer>();
    const auto milliseconds =
        std::max(std::chrono::milliseconds(0), std::chrono::ceil<std::chrono::milliseconds>(delay));
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, timer->context.get(),
                       [alive = timer->alive, callback = std::move(callback)] {
                           if (*alive) {
                               *alive = false;
                               // A local copy: the callback may destroy the timer and with it this lambda's
                               // owner.
                               auto run = callback;
                               run();
                           }
                       });
    return timer;
}
