// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Workbench.h"

#include "encoder/Cancellation.h"
#include "core/FileHelpers.h"
#include "core/ToolError.h"
#include "tests/support/Fakes.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using std::filesystem::path;
using Paths = std::vector<path>;

namespace {

// Nothing queued runs by itself here. A job's work waits in `background` and what it posts waits
// in `dispatcher` until a test drains them, so a test can look at the workbench between any two
// steps.
class WorkbenchTest : public ::testing::Test {
protected:
    ManualDispatcher dispatcher;
    ManualBackground background;
    FakePanels panels;
    // Declared last because it is built from the three members above; it is also destroyed before
    // them.
    Workbench workbench{dispatcher, background, panels};

    // Finishes the running job: its background work, then what it posted.
    void finishJob() {
        // The order matters: the work posts its result to the dispatcher, so draining the
        // dispatcher first would leave that result queued and the workbench busy.
        background.runAll();
        dispatcher.runAll();
    }
};

TEST_F(WorkbenchTest, OpenBeforeRegisteringDeliversTheBacklogOnceInArrivalOrder) {
    workbench.open({"a.png"});
    workbench.open({"b.mp4", "c.jpg"});
    workbench.open({"d.heic"});
    EXPECT_EQ(workbench.pending(), (Paths{"a.png", "b.mp4", "c.jpg", "d.heic"}));

    std::vector<Paths> calls;
    // The handler is called during registration itself, without a dispatcher run, and the three
    // earlier opens reach it merged into one list of four files.
    workbench.registerOpen([&calls](const Paths& files) { calls.push_back(files); });
    EXPECT_EQ(calls, (std::vector<Paths>{{"a.png", "b.mp4", "c.jpg", "d.heic"}}));
    EXPECT_TRUE(workbench.pending().empty());

    // With a handler in place the files go straight to it, as the second call, and the backlog
    // stays empty.
    workbench.open({"e.png"});
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls.back(), Paths{"e.png"});
    EXPECT_TRUE(workbench.pending().empty());
}

TEST_F(WorkbenchTest, RegisteringWithAnEmptyBacklogDoesNotCallTheHandler) {
    int calls = 0;
    workbench.registerOpen([&calls](const Paths&) { ++calls; });
    EXPECT_EQ(calls, 0);

    // Registering again replaces the handler; the old one hears nothing more.
    int second = 0;
    workbench.registerOpen([&second](const Paths&) { ++second; });
    workbench.open({"a.png"});
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(second, 1);
}

TEST_F(WorkbenchTest, AHandlerMayRegisterAnotherWhileItRuns) {
    Paths later;
    workbench.open({"a.png"});
    // The backlog sets this handler off at once, so it is replaced in the middle of its own call.
    // The workbench has to cope with that: b.png must then reach only the inner handler.
    workbench.registerOpen([this, &later](const Paths&) {
        workbench.registerOpen([&later](const Paths& files) { later = files; });
    });
    workbench.open({"b.png"});
    EXPECT_EQ(later, Paths{"b.png"});
}

TEST_F(WorkbenchTest, PickOffersTheAcceptedTypesAndHandsTheChoiceOn) {
    panels.files = Paths{"x.png", "y.mov"};
    workbench.pick();
    EXPECT_EQ(panels.filesShown, 1);
    EXPECT_EQ(panels.lastExtensions, acceptedExtensions());
    // No handler is registered yet, so the picked files join the backlog just as opened ones do.
    EXPECT_EQ(workbench.pending(), (Paths{"x.png", "y.mov"}));

    Paths received;
    workbench.registerOpen([&received](const Paths& files) { received = files; });
    panels.files = Paths{"z.jpg"};
    workbench.pick();
    EXPECT_EQ(received, Paths{"z.jpg"});

    // Emptied so that z.jpg from the pick before cannot be taken for a result of the cancelled
    // one.
    received.clear();
    panels.files = std::nullopt;  // cancelled
    workbench.pick();
    EXPECT_TRUE(received.empty());

    // This call returns the choice to its caller and leaves the handler out; a cancelled panel
    // gives nullopt rather than an empty list.
    EXPECT_EQ(workbench.pickURLs(), std::nullopt);
    panels.files = Paths{"q.bmp"};
    EXPECT_EQ(workbench.pickURLs(), Paths{"q.bmp"});
    // Three calls of pick and two of pickURLs; the cancelled ones count, since their panel was
    // shown too.
    EXPECT_EQ(panels.filesShown, 5);
}

TEST_F(WorkbenchTest, PanelsStayClosedWhileAJobRuns) {
    // A choice is ready, so a panel opened by mistake would also show up as a pending file.
    panels.files = Paths{"x.png"};
    workbench.perform(
        "Preparing frames", [](const ProgressReporter&) { return 0; }, [](int) {});
    // The job is still queued: perform marks the workbench busy before any work has begun.
    ASSERT_TRUE(workbench.busy());

    workbench.pick();
    EXPECT_EQ(workbench.pickURLs(), std::nullopt);
    EXPECT_EQ(panels.filesShown, 0);
    EXPECT_TRUE(workbench.pending().empty());

    // Opening does not look at busy: the handler decides.
    workbench.open({"y.png"});
    EXPECT_EQ(workbench.pending(), Paths{"y.png"});
}

TEST_F(WorkbenchTest, AJobShowsItsSheetRunsInTheBackgroundAndFinishesOnTheInterfaceThread) {
    // Leaves a finished sheet open, which the job's own sheet must replace.
    workbench.report("Old", "sheet");
    std::vector<int> finished;
    bool ranInBackground = false;
    workbench.perform(
        "Encoding GIF",
        [&ranInBackground](const ProgressReporter&) {
            ranInBackground = true;
            return 42;
        },
        [&finished](int value) { finished.push_back(value); });

    EXPECT_TRUE(workbench.busy());
    ASSERT_TRUE(workbench.sheet());
    EXPECT_EQ(workbench.sheet()->title, "Encoding GIF");
    EXPECT_TRUE(workbench.sheet()->working);
    EXPECT_EQ(workbench.sheet()->detail, "");
    EXPECT_EQ(workbench.sheet()->actionTitle, "");
    EXPECT_FALSE(workbench.sheet()->action);
    // No value means that the share done is unknown, which differs from 0.
    EXPECT_EQ(workbench.progress(), std::nullopt);
    EXPECT_EQ(workbench.message(), "");
    EXPECT_EQ(background.nextPriority(), Background::Priority::userInitiated);
    EXPECT_FALSE(ranInBackground);

    background.runAll();
    EXPECT_TRUE(ranInBackground);
    EXPECT_TRUE(finished.empty());  // waits for the interface thread
    EXPECT_TRUE(workbench.busy());

    dispatcher.runAll();
    EXPECT_EQ(finished, std::vector<int>{42});
    EXPECT_FALSE(workbench.busy());
    EXPECT_FALSE(workbench.sheet());
}

TEST_F(WorkbenchTest, TheFinishingStepSeesTheSheetClosedAndMayShowItsOwn) {
    workbench.perform(
        "Encoding GIF", [](const ProgressReporter&) { return std::string("Animation 2.gif"); },
        [this](std::string name) {
            // Busy and the sheet are cleared before this step is called. Clearing them afterwards
            // would wipe out the sheet that confirm puts up here.
            EXPECT_FALSE(workbench.busy());
            EXPECT_FALSE(workbench.sheet());
            workbench.confirm("GIF saved", name, "Show in Folder", [] {});
        });
    finishJob();
    ASSERT_TRUE(workbench.sheet());
    EXPECT_EQ(workbench.sheet()->title, "GIF saved");
    EXPECT_EQ(workbench.sheet()->detail, "Animation 2.gif");
}

TEST_F(WorkbenchTest, ASecondJobWhileOneRunsIsDropped) {
    int firstDone = 0;
    // Raised by both the work and the finishing step of the dropped job, so 0 shows that neither
    // ran. The later job raises it only when finishing, hence 1.
    int secondRan = 0;
    workbench.perform(
        "Preparing frames", [](const ProgressReporter&) { return 1; }, [&firstDone](int) { ++firstDone; });
    workbench.perform(
        "Encoding GIF",
        [&secondRan](const ProgressReporter&) {
            ++secondRan;
            return 2;
        },
        [&secondRan](int) { ++secondRan; });
    // The second job never reached the queue; it is not held back to run after the first.
    EXPECT_EQ(background.queued(), 1u);
    EXPECT_EQ(workbench.sheet()->title, "Preparing frames");

    finishJob();
    EXPECT_EQ(firstDone, 1);
    EXPECT_EQ(secondRan, 0);

    // Once idle again, a new job runs.
    workbench.perform(
        "Encoding GIF", [](const ProgressReporter&) { return 2; }, [&secondRan](int) { ++secondRan; });
    finishJob();
    EXPECT_EQ(secondRan, 1);
}

TEST_F(WorkbenchTest, ACancelledJobClosesItsSheetSilently) {
    bool finished = false;
    bool sawRequest = false;
    workbench.perform(
        "Preparing frames",
        [&sawRequest](const ProgressReporter&) {
            sawRequest = cancellationRequested();
            // Leaves the job by an exception once cancelling was asked for, so the return below is
            // not reached and no result is handed on.
            checkCancellation();
            return 0;
        },
        [&finished](int) { finished = true; });
    // The work has not started yet, so the request has to be remembered until the job runs and
    // looks for it.
    workbench.cancelJob();
    EXPECT_TRUE(workbench.busy());  // only marked: the job ends at its own check
    finishJob();

    EXPECT_TRUE(sawRequest);
    EXPECT_FALSE(finished);
    EXPECT_FALSE(workbench.busy());
    EXPECT_FALSE(workbench.sheet());
    EXPECT_FALSE(cancellationRequested());  // the scope ended with the job
}

TEST_F(WorkbenchTest, AJobThatIgnoresCancellationFinishesAsUsual) {
    int finished = 0;
    workbench.perform(
        "Encoding GIF", [](const ProgressReporter&) { return 5; },
        [&finished](int value) { finished = value; });
    // Cancelling only sets a mark. This work never looks at it, so its 5 is delivered as if
    // nothing had been asked.
    workbench.cancelJob();
    finishJob();
    EXPECT_EQ(finished, 5);
}

TEST_F(WorkbenchTest, AFailedJobReportsCouldntFinishWithTheDescription) {
    struct Case {
        std::function<void()> fail;
        std::string detail;
    };
    // The two exceptions with a description show it word for word; the thrown int has none and
    // gets the general sentence.
    const std::vector<Case> cases = {
        {[] { throw ToolError("Video clips must be 30 seconds or shorter."); },
         "Video clips must be 30 seconds or shorter."},
        {[] { throw std::runtime_error("No space left on device"); }, "No space left on device"},
        {[] { throw 7; }, "An unknown error occurred."},
    };
    // The cases share one workbench, so each round also shows that a failure leaves it idle and
    // that its sheet does not block the next job.
    for (const Case& c : cases) {
        bool finished = false;
        workbench.perform(
            "Encoding GIF",
            [&c](const ProgressReporter&) {
                // Throws in each case; the return after it only gives the lambda its int result.
                c.fail();
                return 0;
            },
            [&finished](int) { finished = true; });
        finishJob();
        EXPECT_FALSE(finished) << c.detail;
        EXPECT_FALSE(workbench.busy());
        ASSERT_TRUE(workbench.sheet());
        EXPECT_EQ(workbench.sheet()->title, "Couldn’t finish");
        EXPECT_EQ(workbench.sheet()->detail, c.detail);
        EXPECT_FALSE(workbench.sheet()->working);
        EXPECT_FALSE(workbench.sheet()->action);
    }
}

TEST_F(WorkbenchTest, ProgressArrivesInOrderAndOnlyOnTheInterfaceThread) {
    // A copy that outlives the job, used below to send an update after the end.
    ProgressReporter kept;
    workbench.perform(
        "Encoding GIF",
        [&kept](const ProgressReporter& progress) {
            kept = progress;
            progress(0.25, "Frame 1 of 4");
            progress(std::nullopt, "Frame 2 of 4");
            progress(0.75, "Frame 3 of 4");
            return 0;
        },
        [](int) {});
    // The work is over, yet its three updates are still waiting in the dispatcher, so nothing has
    // changed for the interface.
    background.runAll();
    EXPECT_EQ(workbench.progress(), std::nullopt);
    EXPECT_EQ(workbench.message(), "");

    std::vector<std::pair<std::optional<double>, std::string>> seen;
    // Subscribed only now, so the notification from perform itself is not among those counted.
    auto subscription = workbench.observers().subscribe(
        [this, &seen] { seen.emplace_back(workbench.progress(), workbench.message()); });
    dispatcher.runAll();
    // Three updates, then the end of the job.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], std::make_pair(std::optional(0.25), std::string("Frame 1 of 4")));
    // An update without a value replaces the 0.25 before it; the old share is not kept.
    EXPECT_EQ(seen[1], std::make_pair(std::optional<double>(), std::string("Frame 2 of 4")));
    EXPECT_EQ(seen[2], std::make_pair(std::optional(0.75), std::string("Frame 3 of 4")));
    EXPECT_FALSE(workbench.busy());

    // A late update changes only progress and message; the next job starts from scratch.
    kept(1.0, "late");
    dispatcher.runAll();
    EXPECT_EQ(workbench.progress(), 1.0);
    EXPECT_EQ(workbench.message(), "late");
    EXPECT_FALSE(workbench.sheet());

    workbench.perform(
        "Preparing frames", [](const ProgressReporter&) { return 0; }, [](int) {});
    // Perform clears the late 1.0 and its message at once, before the dispatcher runs.
    EXPECT_EQ(workbench.progress(), std::nullopt);
    EXPECT_EQ(workbench.message(), "");
    finishJob();
}

TEST_F(WorkbenchTest, ConfirmActionRunsAfterTheSheetHasClosedAndMayShowANewOne) {
    bool sheetGoneWhenRun = false;
    workbench.confirm("GIF saved", "Animation.gif", "Show in Folder", [this, &sheetGoneWhenRun] {
        // Read before report is called, which puts up a sheet of its own.
        sheetGoneWhenRun = !workbench.sheet();
        workbench.report("GIF copied", "You can now paste the animation into another app.");
    });
    ASSERT_TRUE(workbench.sheet());
    EXPECT_EQ(workbench.sheet()->actionTitle, "Show in Folder");
    EXPECT_FALSE(workbench.sheet()->working);

    // Closes the sheet at once but only queues the action. Run the other way round, closing would
    // take away the sheet that the action has just shown.
    workbench.runSheetAction();
    EXPECT_FALSE(workbench.sheet());
    EXPECT_FALSE(sheetGoneWhenRun);  // not yet run
    dispatcher.runAll();
    EXPECT_TRUE(sheetGoneWhenRun);
    ASSERT_TRUE(workbench.sheet());
    EXPECT_EQ(workbench.sheet()->title, "GIF copied");
}

TEST_F(WorkbenchTest, SheetsAreNewPresentationsAndOnlyFinishedOnesCanBeDismissed) {
    workbench.report("Same", "text");
    // Copied, because the next report replaces the sheet this id belongs to.
    const Uuid first = workbench.sheet()->id;
    workbench.report("Same", "text");
    // Title and text are the same, so the id alone tells the second sheet from the first.
    EXPECT_NE(workbench.sheet()->id, first);

    workbench.dismissSheet();
    EXPECT_FALSE(workbench.sheet());

    workbench.perform(
        "Encoding GIF", [](const ProgressReporter&) { return 0; }, [](int) {});
    // Neither call has an effect while the sheet is working; otherwise a running job would lose
    // its sheet.
    workbench.dismissSheet();
    workbench.runSheetAction();
    ASSERT_TRUE(workbench.sheet());
    EXPECT_TRUE(workbench.sheet()->working);
    finishJob();
}

TEST_F(WorkbenchTest, ObserversHearEveryChange) {
    int notified = 0;
    auto subscription = workbench.observers().subscribe([&notified] { ++notified; });
    workbench.report("A", "b");
    EXPECT_EQ(notified, 1);
    // Replacing an open sheet is one change, not a closing followed by an opening.
    workbench.confirm("A", "b", "c", [] {});
    EXPECT_EQ(notified, 2);
    workbench.dismissSheet();
    EXPECT_EQ(notified, 3);

    bool busyWhenNotified = false;
    // Reads the state from inside the notification, which shows that observers are told after the
    // change has been made.
    auto busyWatch =
        workbench.observers().subscribe([this, &busyWhenNotified] { busyWhenNotified = workbench.busy(); });
    workbench.perform(
        "Encoding GIF", [](const ProgressReporter&) { return 0; }, [](int) {});
    // Busy, the new sheet and the cleared progress are announced together, in one notification;
    // the end of the job is likewise one.
    EXPECT_EQ(notified, 4);
    EXPECT_TRUE(busyWhenNotified);
    finishJob();
    EXPECT_EQ(notified, 5);
    EXPECT_FALSE(busyWhenNotified);
}

TEST(WorkbenchLifetime, CallbacksPostedAfterTheWorkbenchIsGoneDoNothing) {
    ManualDispatcher dispatcher;
    ManualBackground background;
    FakePanels panels;
    bool finished = false;
    bool actionRan = false;
    bool stopSeen = false;
    {
        // Lives only within this block, while the dispatcher and the background outlive it with
        // its callbacks still queued.
        Workbench workbench(dispatcher, background, panels);
        workbench.confirm("GIF saved", "a.gif", "Show in Folder", [&actionRan] { actionRan = true; });
        // Puts the action into the dispatcher's queue, where it is still waiting when the
        // workbench is destroyed.
        workbench.runSheetAction();
        workbench.perform(
            "Encoding GIF",
            [&stopSeen](const ProgressReporter& progress) {
                stopSeen = cancellationRequested();
                // Sent when the workbench no longer exists, so the reporter must not rely on it
                // being there.
                progress(0.5, "Frame 1 of 2");
                return 1;
            },
            [&finished](int) { finished = true; });
    }
    // Drained first, so that whatever the job still posts is in the dispatcher, together with the
    // sheet's action, when that is drained next.
    background.runAll();
    dispatcher.runAll();
    EXPECT_TRUE(stopSeen);  // the job was asked to stop when its workbench went away
    EXPECT_FALSE(finished);
    EXPECT_FALSE(actionRan);
}

}  // namespace
