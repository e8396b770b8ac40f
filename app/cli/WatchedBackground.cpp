// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/WatchedBackground.h"

#include "platform/Dispatcher.h"

void WatchedBackground::run(Priority priority, std::function<void()> work) {
    if (priority != Priority::utility) {
        inner_.run(priority, std::move(work));
        return;
    }
    inner_.run(priority, [work = std::move(work), &dispatcher = dispatcher_, ended = ended_] {
        work();
        // Posted after whatever the work posted, so it runs after the outcome was stored.
        dispatcher.post(ended);
    });
}
