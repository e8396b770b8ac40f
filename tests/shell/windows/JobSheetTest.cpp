// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/windows/JobSheet.h"

#include "encoder/Cancellation.h"
#include "core/Workbench.h"
#include "style/OrviButton.h"
#include "tests/support/Fakes.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>

namespace {

// Runs posted tasks one at a time, so that a test can look between a job's reports.
class StepDispatcher final : public Dispatcher {
public:
    // Only queues the task, so nothing a job reports reaches the sheet until a test lets it
    // through.
    void post(std::function<void()> task) override { tasks_.push_back(std::move(task)); }
    void runOne() {
        ASSERT_FALSE(tasks_.empty());
        // Taken off the queue before it runs, so a task that posts another or drains the queue
        // does not meet itself there.
        auto task = std::move(tasks_.front());
        tasks_.pop_front();
        task();
    }
    void runAll() {
        // Tasks posted by the tasks being run are run too, as the queue is checked anew each time.
        while (!tasks_.empty()) {
            runOne();
        }
    }
    size_t queued() const noexcept { return tasks_.size(); }

private:
    std::deque<std::function<void()>> tasks_;
};

// A sheet over a workbench with manual threads, on a shown host window with a field beneath the sheet.
class JobSheetTest : public testing::Test {
protected:
    JobSheetTest() {
        host.resize(900, 600);
        field->setGeometry(10, 10, 200, 30);
        host.show();
        QApplication::setActiveWindow(&host);
        field->setFocus();
        QCoreApplication::processEvents();
    }

    // Starts a job that, when run, reports nothing and fails with the cancellation error if cancelled.
    void startJob() {
        // `finished` counts successful ends alone: after a cancellation checkCancellation() throws
        // and the last callback is not reached.
        workbench.perform(
            "Encoding GIF",
            [](const ProgressReporter&) {
                checkCancellation();
                return 0;
            },
            [this](int) { ++finished; });
        QCoreApplication::processEvents();
    }

    void finishJob() {
        // The background goes first, because running the job is what posts its outcome to the
        // dispatcher. In the other order the outcome would stay queued and the sheet open.
        background.runAll();
        dispatcher.runAll();
        QCoreApplication::processEvents();
    }

    StepDispatcher dispatcher;
    ManualBackground background;
    FakePanels panels;
    // Uses the three objects above and is used by the sheet below, so the order of these members
    // matters: `host` is destroyed before the workbench and takes its children, the field and the
    // sheet, with it.
    Workbench workbench{dispatcher, background, panels};
    QWidget host;
    QLineEdit* field = new QLineEdit(&host);
    JobSheet* sheet = new JobSheet(workbench, &host);
    int finished = 0;
};

TEST_F(JobSheetTest, AWorkingSheetWaitsIndeterminateThenFollowsTheProgress) {
    startJob();
    ASSERT_TRUE(sheet->isVisible());
    EXPECT_FALSE(sheet->isWindow()) << "drawn inside its window";
    EXPECT_EQ(sheet->geometry(), host.rect());
    EXPECT_EQ(sheet->card()->width(), JobSheet::sheetWidth);
    EXPECT_EQ(sheet->card()->geometry().center().x(), host.rect().center().x());
    // One pixel of slack, as an odd difference in height cannot be split evenly.
    EXPECT_NEAR(sheet->card()->geometry().center().y(), host.rect().center().y(), 1);
    EXPECT_EQ(sheet->titleLabel()->text(), QStringLiteral("Encoding GIF"));
    EXPECT_TRUE(sheet->workingPart()->isVisible());
    EXPECT_FALSE(sheet->finishedPart()->isVisible());
    // A QProgressBar whose range is 0 to 0 shows a busy bar instead of a share.
    EXPECT_EQ(sheet->progressBar()->maximum(), 0) << "indeterminate without a fraction";
    EXPECT_EQ(sheet->messageLabel()->text(), QStringLiteral("Preparing…"));
    EXPECT_EQ(sheet->cancelButton()->text(), QStringLiteral("Cancel"));

    finishJob();
    EXPECT_FALSE(sheet->isVisible());
}

TEST_F(JobSheetTest, ProgressReportsFillTheBarAndReplaceTheWaitingText) {
    workbench.perform(
        "Preparing frames",
        [](const ProgressReporter& progress) {
            progress(0.25, "clip.mov");
            progress(std::nullopt, "still.png");
            return 0;
        },
        [](int) {});
    // Runs the whole job at once; its reports wait in the dispatcher, to be let through one by
    // one.
    background.runNext();
    ASSERT_EQ(dispatcher.queued(), 3U) << "two reports, then the outcome";
    dispatcher.runOne();
    EXPECT_EQ(sheet->progressBar()->maximum(), 1000);
    // The bar counts in thousandths: 0.25 of 1000 is 250.
    EXPECT_EQ(sheet->progressBar()->value(), 250);
    EXPECT_EQ(sheet->messageLabel()->text(), QStringLiteral("clip.mov"));
    dispatcher.runOne();
    EXPECT_EQ(sheet->progressBar()->maximum(), 0) << "a report without a fraction is indeterminate again";
    EXPECT_EQ(sheet->messageLabel()->text(), QStringLiteral("still.png"));
    dispatcher.runOne();
    EXPECT_FALSE(sheet->isVisible());
}

TEST_F(JobSheetTest, EscapeAndTheCancelButtonOnlyAskTheJobToStop) {
    startJob();
    // Escape requests the cancellation, but the job has not run yet, so the sheet stays until
    // finishJob() lets it see the request.
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_TRUE(sheet->isVisible()) << "the runner ends the sheet, not the key";
    QTest::keyClick(sheet, Qt::Key_Return);
    EXPECT_TRUE(sheet->isVisible());
    // The point lies near the sheet's corner, well away from the centred card.
    QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(workbench.sheet().has_value()) << "a click on the dimmed content ends nothing";

    finishJob();
    EXPECT_EQ(finished, 0) << "the job saw the cancellation";
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_FALSE(workbench.sheet().has_value());

    // A second job for the button; `finished` would reach 1 if the click did not cancel it.
    startJob();
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    finishJob();
    EXPECT_EQ(finished, 0);
}

TEST_F(JobSheetTest, AFinishedSheetWithAnActionOffersCancelAndTheActionOnReturn) {
    int runs = 0;
    workbench.confirm("GIF saved", "Animation.gif", "Show in Folder", [&runs] { ++runs; });
    QCoreApplication::processEvents();
    ASSERT_TRUE(sheet->isVisible());
    EXPECT_FALSE(sheet->workingPart()->isVisible());
    EXPECT_EQ(sheet->detailLabel()->text(), QStringLiteral("Animation.gif"));
    EXPECT_EQ(sheet->closeButton()->text(), QStringLiteral("Cancel"));
    EXPECT_TRUE(sheet->actionButton()->isVisible());
    EXPECT_EQ(sheet->actionButton()->text(), QStringLiteral("Show in Folder"));
    EXPECT_TRUE(sheet->actionButton()->primary());

    // Return triggers the action button here. The sheet is dismissed at once and the action is
    // posted, so `runs` stays 0 until the dispatcher runs.
    QTest::keyClick(sheet, Qt::Key_Return);
    EXPECT_FALSE(workbench.sheet().has_value());
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(runs, 0) << "the action runs after the sheet is gone";
    dispatcher.runAll();
    EXPECT_EQ(runs, 1);

    workbench.confirm("GIF saved", "Animation.gif", "Show in Folder", [&runs] { ++runs; });
    QCoreApplication::processEvents();
    QTest::keyClick(sheet, Qt::Key_Escape);
    // The queue is run even here, so that an action posted by mistake would be counted.
    dispatcher.runAll();
    EXPECT_FALSE(workbench.sheet().has_value());
    EXPECT_EQ(runs, 1) << "Escape closes without the action";
}

TEST_F(JobSheetTest, AFinishedSheetWithoutAnActionOffersOnlyDone) {
    workbench.report("Couldn’t finish", "Video clips must be 30 seconds or shorter.");
    QCoreApplication::processEvents();
    EXPECT_EQ(sheet->closeButton()->text(), QStringLiteral("Done"));
    EXPECT_FALSE(sheet->actionButton()->isVisible());
    EXPECT_EQ(sheet->detailLabel()->text(), QStringLiteral("Video clips must be 30 seconds or shorter."));

    QTest::keyClick(sheet, Qt::Key_Return);
    EXPECT_TRUE(workbench.sheet().has_value()) << "Return is bound to nothing here";
    QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(workbench.sheet().has_value());
}

TEST_F(JobSheetTest, AnActionMayShowTheNextSheet) {
    // The action runs after its own sheet has been dismissed, so the sheet it reports is not
    // closed along with the first.
    workbench.confirm("GIF saved", "a.gif", "Again", [this] { workbench.report("Second", "shown"); });
    QCoreApplication::processEvents();
    QTest::mouseClick(sheet->actionButton(), Qt::LeftButton);
    dispatcher.runAll();
    QCoreApplication::processEvents();
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->titleLabel()->text(), QStringLiteral("Second"));
    EXPECT_EQ(sheet->closeButton()->text(), QStringLiteral("Done"));
}

TEST_F(JobSheetTest, TheContentBeneathIsBlockedWhileShownAndGetsItsFocusBack) {
    ASSERT_TRUE(field->hasFocus());
    workbench.report("GIF copied", "You can now paste the animation into another app.");
    QCoreApplication::processEvents();
    // A disabled field cannot hold the focus, so the sheet has to remember it and give it back on
    // closing.
    EXPECT_FALSE(field->isEnabled());
    EXPECT_TRUE(sheet->closeButton()->hasFocus());
    // With no action the close button is the one stop, so Tab comes back to it.
    QTest::keyClick(sheet->closeButton(), Qt::Key_Tab);
    EXPECT_TRUE(sheet->closeButton()->hasFocus()) << "Tab stays on the sheet";

    workbench.dismissSheet();
    QCoreApplication::processEvents();
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_TRUE(field->isEnabled());
    EXPECT_TRUE(field->hasFocus());
}

TEST_F(JobSheetTest, EscapeAndReturnReachTheSheetWhereverTheFocusIs) {
    int runs = 0;
    workbench.confirm("GIF saved", "Animation.gif", "Show in Folder", [&runs] { ++runs; });
    QCoreApplication::processEvents();
    // With no focused widget the key goes to the host window itself and not to the sheet, which
    // must still get it.
    if (QWidget* focus = QApplication::focusWidget()) {
        focus->clearFocus();
    }
    ASSERT_EQ(QApplication::focusWidget(), nullptr);
    QTest::keyClick(&host, Qt::Key_Return);
    dispatcher.runAll();
    EXPECT_EQ(runs, 1);

    // The same for a working sheet, where Escape has to reach the cancellation.
    startJob();
    if (QWidget* focus = QApplication::focusWidget()) {
        focus->clearFocus();
    }
    QTest::keyClick(&host, Qt::Key_Escape);
    finishJob();
    EXPECT_EQ(finished, 0) << "Escape cancelled the job";
}

TEST_F(JobSheetTest, FollowsItsWindowsSize) {
    workbench.report("Done", "");
    QCoreApplication::processEvents();
    // Resized while the sheet is up, so it has to take the new 1200 by 800 and centre its card
    // again.
    host.resize(1200, 800);
    QCoreApplication::processEvents();
    EXPECT_EQ(sheet->geometry(), host.rect());
    EXPECT_EQ(sheet->card()->geometry().center().x(), host.rect().center().x());
}

}  // namespace
