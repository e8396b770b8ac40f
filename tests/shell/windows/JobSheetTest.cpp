#include "shell/windows/JobSheet.h"

#include "encoder/Cancellation.h"
#include "shell/core/Workbench.h"
#include "shell/views/OrviButton.h"
#include "tests/support/Fakes.h"

#include <QCloseEvent>
#include <QLabel>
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
    void post(std::function<void()> task) override { tasks_.push_back(std::move(task)); }
    void runOne() {
        ASSERT_FALSE(tasks_.empty());
        auto task = std::move(tasks_.front());
        tasks_.pop_front();
        task();
    }
    void runAll() {
        while (!tasks_.empty()) {
            runOne();
        }
    }
    size_t queued() const noexcept { return tasks_.size(); }

private:
    std::deque<std::function<void()>> tasks_;
};

// A sheet over a workbench with manual threads, on a shown host window.
class JobSheetTest : public testing::Test {
protected:
    JobSheetTest() {
        host.resize(900, 600);
        host.show();
        QCoreApplication::processEvents();
    }

    // Starts a job that, when run, reports nothing and fails with the cancellation error if cancelled.
    void startJob() {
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
        background.runAll();
        dispatcher.runAll();
        QCoreApplication::processEvents();
    }

    StepDispatcher dispatcher;
    ManualBackground background;
    FakePanels panels;
    Workbench workbench{dispatcher, background, panels};
    QWidget host;
    JobSheet* sheet = new JobSheet(workbench, &host);
    int finished = 0;
};

TEST_F(JobSheetTest, AWorkingSheetWaitsIndeterminateThenFollowsTheProgress) {
    startJob();
    ASSERT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->width(), JobSheet::sheetWidth);
    EXPECT_EQ(sheet->titleLabel()->text(), QStringLiteral("Encoding GIF"));
    EXPECT_TRUE(sheet->workingPart()->isVisible());
    EXPECT_FALSE(sheet->finishedPart()->isVisible());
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
    background.runNext();
    ASSERT_EQ(dispatcher.queued(), 3U) << "two reports, then the outcome";
    dispatcher.runOne();
    EXPECT_EQ(sheet->progressBar()->maximum(), 1000);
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
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_TRUE(sheet->isVisible()) << "the runner ends the sheet, not the key";
    QTest::keyClick(sheet, Qt::Key_Return);
    EXPECT_TRUE(sheet->isVisible());

    QCloseEvent close;
    QApplication::sendEvent(sheet, &close);
    EXPECT_FALSE(close.isAccepted()) << "a working sheet cannot be dismissed";
    EXPECT_TRUE(workbench.sheet().has_value());

    finishJob();
    EXPECT_EQ(finished, 0) << "the job saw the cancellation";
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_FALSE(workbench.sheet().has_value());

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

    QTest::keyClick(sheet, Qt::Key_Return);
    EXPECT_FALSE(workbench.sheet().has_value());
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(runs, 0) << "the action runs after the sheet is gone";
    dispatcher.runAll();
    EXPECT_EQ(runs, 1);

    workbench.confirm("GIF saved", "Animation.gif", "Show in Folder", [&runs] { ++runs; });
    QCoreApplication::processEvents();
    QTest::keyClick(sheet, Qt::Key_Escape);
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

    workbench.report("Couldn’t finish", "again");
    QCoreApplication::processEvents();
    QCloseEvent close;
    QApplication::sendEvent(sheet, &close);
    EXPECT_FALSE(workbench.sheet().has_value()) << "the window manager's close dismisses a finished sheet";
}

TEST_F(JobSheetTest, AnActionMayShowTheNextSheet) {
    workbench.confirm("GIF saved", "a.gif", "Again", [this] { workbench.report("Second", "shown"); });
    QCoreApplication::processEvents();
    QTest::mouseClick(sheet->actionButton(), Qt::LeftButton);
    dispatcher.runAll();
    QCoreApplication::processEvents();
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->titleLabel()->text(), QStringLiteral("Second"));
    EXPECT_EQ(sheet->closeButton()->text(), QStringLiteral("Done"));
}

TEST_F(JobSheetTest, StaysHiddenWhileItsWindowIsOffScreen) {
    host.hide();
    workbench.report("Later", "shown with the window");
    QCoreApplication::processEvents();
    EXPECT_FALSE(sheet->isVisible());
    host.show();
    sheet->sync();
    EXPECT_TRUE(sheet->isVisible());
}

}  // namespace
