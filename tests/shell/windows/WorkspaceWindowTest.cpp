// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/windows/WorkspaceWindow.h"

#include "editor/views/EditorView.h"
#include "editor/views/SettingsExportCard.h"
#include "editor/views/SettingsDragChip.h"
#include "editor/views/SettingsView.h"
#include "core/Workbench.h"
#include "style/OrviCard.h"
#include "style/MediaDrop.h"
#include "style/OrviButton.h"
#include "shell/windows/WorkspaceHeader.h"
#include "shell/windows/WorkspaceView.h"
#include "tests/shell/windows/WindowFixture.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QUrl>

namespace {

// Tests the workspace window itself: its sizes, saved frame, closing, header and drops. Each test
// makes its own window over the fixture's shared workbench and settings file, so a second window
// can pick up what the first one saved. Imports start at once but their background work waits for
// settle(), and this gives the tests a dependable busy period to look at. Sizes of the content are
// read from the central widget.
class WorkspaceTest : public WindowTest {
protected:
    std::unique_ptr<WorkspaceWindow> make(std::function<bool()> shouldClose = {}) {
        return std::make_unique<WorkspaceWindow>(
            workbench, services, [this] { ++abouts; }, std::move(shouldClose), nullptr, settingsFile);
    }

    // Being a member of the fixture, it outlives the windows, which are local to the tests.
    Workbench workbench{dispatcher, background, panels};
    int abouts = 0;
};

TEST_F(WorkspaceTest, OpensAtTheToolsSizeTitledWithTheName) {
    auto window = make();
    window->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("OrviGIF"));
    EXPECT_EQ(window->centralWidget()->size(), QSize(1175, 735));
    EXPECT_TRUE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(WorkspaceWindow::frameKey(), QStringLiteral("OrviGIF Workspace"));
}

TEST_F(WorkspaceTest, CannotBeMadeSmallerThanItsMinimum) {
    auto window = make();
    window->show();
    // Asks for less than the minimum on purpose; the window has to stop at its own limit.
    window->resize(300, 200);
    QCoreApplication::processEvents();
    EXPECT_GE(window->centralWidget()->width(), 900);
    EXPECT_GE(window->centralWidget()->height(), 570);
}

// At the smallest window the export area is whole and in view, without scrolling.
TEST_F(WorkspaceTest, AtItsMinimumTheExportButtonsAreInView) {
    auto window = make();
    window->show();
    window->resize(900, 570);
    QCoreApplication::processEvents();
    SettingsExportCard* exporting = window->view()->editor()->inspector()->exportCard();
    const QRect shown = window->rect();
    // The casts give the list's entries one common type, without which the loop over braces would
    // not compile.
    for (QWidget* widget :
         {static_cast<QWidget*>(exporting->save()), static_cast<QWidget*>(exporting->copy()),
          static_cast<QWidget*>(exporting->fitMenu()), exporting->estimateLines()}) {
        // Moves the widget's rectangle into window coordinates, so that it can be compared with
        // the window's own.
        const QRect place(widget->mapTo(window.get(), QPoint(0, 0)), widget->size());
        EXPECT_TRUE(shown.contains(place)) << widget->metaObject()->className();
        // Lying inside the window is not enough, since a scroll area could still cut the widget
        // off. The visible region must equal its full rectangle.
        EXPECT_EQ(widget->visibleRegion().boundingRect(), widget->rect())
            << widget->metaObject()->className();
    }
    // The chip to drag the file out appears in the same area.
    EXPECT_TRUE(exporting->pinned()->isAncestorOf(exporting->chip()));
}

TEST_F(WorkspaceTest, ReopensAtTheFrameTheUserLastGaveIt) {
    {
        auto window = make();
        window->show();
        // Differs from the default in both place and size, and stays above the 900 by 570 minimum
        // so that nothing is clamped.
        window->setGeometry(40, 50, 1000, 640);
        QCoreApplication::processEvents();
        // Hidden and then destroyed at the end of the block, so the next window can know the frame
        // only from the settings file.
        window->hide();
    }
    EXPECT_TRUE(QSettings(settingsFile, QSettings::IniFormat).contains(QStringLiteral("OrviGIF Workspace")));
    auto again = make();
    again->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(again->size(), QSize(1000, 640));
    EXPECT_EQ(again->geometry().topLeft(), QPoint(40, 50));
}

TEST_F(WorkspaceTest, AnUnreadableSavedFrameLeavesTheDefaultSize) {
    // The temporary settings object writes its value out when it is destroyed at the end of this
    // statement, before the window is made.
    QSettings(settingsFile, QSettings::IniFormat)
        .setValue(QStringLiteral("OrviGIF Workspace"), QByteArray("junk"));
    auto window = make();
    window->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(window->centralWidget()->size(), QSize(1175, 735));
}

TEST_F(WorkspaceTest, ClosingAsksTheDelegate) {
    bool allow = false;
    // Captured by reference, so the later change of `allow` reaches the same window: the question
    // is asked again at each attempt to close.
    auto window = make([&allow] { return allow; });
    window->show();
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    allow = true;
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
}

TEST_F(WorkspaceTest, TheHeaderOffersAboutAndOpenWhichIsDisabledWhileBusy) {
    auto window = make();
    window->show();
    WorkspaceHeader* header = window->view()->header();
    EXPECT_EQ(header->height(), WorkspaceHeader::barHeight);
    EXPECT_EQ(header->aboutButton()->toolTip(), QStringLiteral("About OrviGIF"));
    EXPECT_EQ(header->aboutButton()->accessibleName(), QStringLiteral("About OrviGIF"));
    QTest::mouseClick(header->aboutButton(), Qt::LeftButton);
    EXPECT_EQ(abouts, 1);

    ASSERT_NE(header->openButton(), nullptr);
    EXPECT_EQ(header->openButton()->text(), QStringLiteral("Open Images or Video…"));
    EXPECT_FALSE(header->openButton()->primary());
    // The answer the fake file panel will give. It is set before the click, which shows the panel.
    panels.files = std::vector<std::filesystem::path>{still("picked.png")};
    QTest::mouseClick(header->openButton(), Qt::LeftButton);
    EXPECT_EQ(panels.filesShown, 1);
    ASSERT_TRUE(workbench.busy()) << "the picked file is being imported";
    // Busy lasts until settle() runs the queued import, so the disabled button can be observed
    // without any timing.
    EXPECT_FALSE(header->openButton()->isEnabled());
    settle();
    // The button has to come back by itself when the job ends.
    EXPECT_TRUE(header->openButton()->isEnabled());
    EXPECT_EQ(window->tool().frames().size(), 1U);
}

TEST_F(WorkspaceTest, DropsOpenFilesButAreRefusedWhileAJobRuns) {
    auto window = make();
    window->show();
    QCoreApplication::processEvents();
    // The drop helper processes events before it returns, so the import has already been started
    // when busy is checked.
    EXPECT_TRUE(drop(window->view(), {still("a.png")}));
    ASSERT_TRUE(workbench.busy());

    // b.png is registered as a readable image like a.png, which leaves the running job as the
    // reason for the refusal.
    EXPECT_FALSE(drop(window->view(), {still("b.png")}));
    settle();
    // The refused file is not kept for later: only the first one has become a frame once
    // everything has run.
    ASSERT_EQ(window->tool().frames().size(), 1U);
    EXPECT_EQ(window->tool().frames()[0].url, std::filesystem::path("/in/a.png"));
}

}  // namespace
