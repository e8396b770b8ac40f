// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/QtDispatcher.h"
#include "platform/desktop/QtTimers.h"
#include "platform/desktop/ThreadBackground.h"

#include "encoder/Cancellation.h"
#include "core/ToolError.h"
#include "core/Workbench.h"
#include "tests/support/Fakes.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Delivers posted events until `done` holds; each round waits for the next event, none sleeps.
template <typename Condition>
void processUntil(Condition done) {
    // The cap counts rounds, not time. If the condition still fails after 10000 rounds the helper
    // simply returns, so callers check their results afterwards.
    for (int round = 0; round < 10000 && !done(); ++round) {
        // WaitForMoreEvents blocks while the queue is empty, so whatever makes the condition true
        // has to arrive as an event on this thread. A flag set elsewhere without a posted event
        // would not wake this call.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
    }
}

TEST(QtDispatcher, RunsTasksOnTheLoopInTheOrderPosted) {
    QtDispatcher dispatcher;
    std::vector<int> order;
    dispatcher.post([&] { order.push_back(1); });
    dispatcher.post([&] {
        order.push_back(2);
        dispatcher.post([&] { order.push_back(4); });  // after the ones already queued
    });
    dispatcher.post([&] { order.push_back(3); });
    EXPECT_TRUE(order.empty());  // nothing runs inside post

    // The fourth task exists only once the second has run, so the condition counts finished tasks
    // instead of relying on a single pass over the events.
    processUntil([&] { return order.size() == 4; });
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
}

TEST(QtDispatcher, TasksFromOtherThreadsRunOnTheLoopThreadInEachThreadsOrder) {
    QtDispatcher dispatcher;
    constexpr int threads = 4;
    constexpr int perThread = 50;
    // One list per posting thread, since only the order within a thread is checked, not how the
    // threads interleave. The lists and ranOn need no lock as long as the tasks all run on the
    // loop thread, which the id check below verifies.
    std::vector<std::vector<int>> seen(threads);
    std::vector<std::thread::id> ranOn;
    {
        // The jthreads join at the end of this block, so all 4 × 50 = 200 tasks are posted before
        // the loop processes the first one.
        std::vector<std::jthread> posters;
        for (int t = 0; t < threads; ++t) {
            // The index is captured by value because the loop variable changes while the thread is
            // still running.
            posters.emplace_back([&, t] {
                for (int i = 0; i < perThread; ++i) {
                    dispatcher.post([&, t, i] {
                        seen[static_cast<size_t>(t)].push_back(i);
                        ranOn.push_back(std::this_thread::get_id());
                    });
                }
            });
        }
    }
    processUntil([&] { return ranOn.size() == threads * perThread; });
    // Stops here if processUntil gave up at its cap, before the per-thread checks.
    ASSERT_EQ(ranOn.size(), static_cast<size_t>(threads * perThread));
    for (const auto& id : ranOn) {
        EXPECT_EQ(id, std::this_thread::get_id());
    }
    for (const auto& one : seen) {
        ASSERT_EQ(one.size(), static_cast<size_t>(perThread));
        EXPECT_TRUE(std::is_sorted(one.begin(), one.end()));
    }
}

TEST(QtDispatcher, TasksLeftWhenItIsDestroyedNeverRun) {
    // Declared outside the block so that the flag outlives the dispatcher and can still be read
    // after the leftover task is dropped.
    bool ran = false;
    {
        QtDispatcher dispatcher;
        dispatcher.post([&ran] { ran = true; });
    }
    // A plain call that does not wait: with the task discarded there may be no event left, and
    // processUntil would block.
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}

TEST(QtTimers, FireInDueOrderAndNotOnceDestroyed) {
    QtTimers timers;
    QEventLoop loop;
    std::vector<std::string> fired;
    // The handles are kept in variables because destroying a Timer cancels it. This one has the
    // longest delay and ends the loop, so whatever is due earlier has had its turn by then.
    auto late = timers.start(3ms, [&] {
        fired.push_back("late");
        loop.quit();
    });
    auto cancelled = timers.start(1ms, [&] { fired.push_back("cancelled"); });
    auto early = timers.start(0ns, [&] { fired.push_back("early"); });
    // Due at 1 ms, this timer would have fired before the 3 ms one quits the loop, so its absence
    // from the list shows the cancellation worked.
    cancelled.reset();
    loop.exec();
    EXPECT_EQ(fired, (std::vector<std::string>{"early", "late"}));
}

TEST(QtTimers, ACallbackMayDestroyItsOwnTimerAndStartAnother) {
    QtTimers timers;
    QEventLoop loop;
    int rounds = 0;
    std::unique_ptr<Timer> timer;
    // A named std::function instead of a bare lambda, so that the callback can refer to itself
    // when it starts the next timer.
    std::function<void()> tick = [&] {
        // Destroys the timer whose callback is running right now. The rest of this body still has
        // to execute, so the implementation must keep the callback usable until it returns.
        timer.reset();
        if (++rounds == 3) {
            loop.quit();
        } else {
            timer = timers.start(0ns, tick);
        }
    };
    timer = timers.start(0ns, tick);
    loop.exec();
    EXPECT_EQ(rounds, 3);
}

TEST(ThreadBackground, RunsWorkAwayFromTheCallerAndWaitsForItWhenDestroyed) {
    std::atomic<int> done = 0;
    std::atomic<bool> awayFromCaller = true;
    const auto caller = std::this_thread::get_id();
    // Holds all three jobs back until the test has seen that run returns without waiting for them.
    // The latch and counters are declared before the background, so they outlive its threads.
    std::latch release(1);
    {
        ThreadBackground background;
        for (int i = 0; i < 3; ++i) {
            background.run(i == 0 ? Background::Priority::utility : Background::Priority::userInitiated, [&] {
                release.wait();
                if (std::this_thread::get_id() == caller) {
                    awayFromCaller = false;
                }
                ++done;
            });
        }
        EXPECT_EQ(done, 0);  // run returned while the work waits
        // Must happen before the block ends: the destructor waits for the jobs, and the jobs wait
        // for this latch, so leaving without it would deadlock.
        release.count_down();
    }
    EXPECT_EQ(done, 3);
    EXPECT_TRUE(awayFromCaller);
}

// The job runner over the real event loop and threads: the outcome and progress hop back to the
// interface thread.
TEST(WorkbenchOnTheEventLoop, AJobRunsOnAThreadAndFinishesOnTheLoop) {
    QtDispatcher dispatcher;
    ThreadBackground background;
    FakePanels panels;
    Workbench workbench(dispatcher, background, panels);

    std::thread::id jobThread;
    std::thread::id finishThread;
    std::vector<std::string> messages;
    // Observers may be notified of changes other than the message, so only a non-empty text that
    // differs from the last one is recorded.
    auto watch = workbench.observers().subscribe([&] {
        if (!workbench.message().empty() && (messages.empty() || messages.back() != workbench.message())) {
            messages.push_back(workbench.message());
        }
    });
    int result = 0;
    workbench.perform(
        "Encoding GIF",
        [&jobThread](const ProgressReporter& progress) {
            jobThread = std::this_thread::get_id();
            progress(0.0, "Frame 1 of 2");
            progress(0.5, "Frame 2 of 2");
            return 7;
        },
        [&](int value) {
            finishThread = std::this_thread::get_id();
            result = value;
        });
    processUntil([&] { return !workbench.busy(); });

    EXPECT_EQ(result, 7);
    EXPECT_NE(jobThread, std::this_thread::get_id());
    EXPECT_EQ(finishThread, std::this_thread::get_id());
    EXPECT_EQ(messages, (std::vector<std::string>{"Frame 1 of 2", "Frame 2 of 2"}));
    EXPECT_FALSE(workbench.sheet());
}

TEST(WorkbenchOnTheEventLoop, CancelReachesTheJobsThreadAndErrorsBecomeReports) {
    QtDispatcher dispatcher;
    ThreadBackground background;
    FakePanels panels;
    Workbench workbench(dispatcher, background, panels);

    // Keeps the job from reaching its cancellation check before cancelJob has been called, so the
    // result does not depend on thread timing.
    std::latch cancelled(1);
    bool finished = false;
    workbench.perform(
        "Preparing frames",
        [&cancelled](const ProgressReporter&) {
            cancelled.wait();
            checkCancellation();
            return 0;
        },
        [&finished](int) { finished = true; });
    workbench.cancelJob();
    cancelled.count_down();
    processUntil([&] { return !workbench.busy(); });
    EXPECT_FALSE(finished);
    // A cancelled job ends silently: neither the completion callback nor an error sheet appears,
    // unlike the ToolError below.
    EXPECT_FALSE(workbench.sheet());

    // Reuses the same workbench, which shows that a cancelled job leaves it ready for the next
    // one.
    workbench.perform(
        "Encoding GIF",
        [](const ProgressReporter&) -> int { throw ToolError("Add a frame before exporting."); }, [](int) {});
    processUntil([&] { return !workbench.busy(); });
    ASSERT_TRUE(workbench.sheet());
    EXPECT_EQ(workbench.sheet()->title, "Couldn’t finish");
    EXPECT_EQ(workbench.sheet()->detail, "Add a frame before exporting.");
}

}  // namespace
