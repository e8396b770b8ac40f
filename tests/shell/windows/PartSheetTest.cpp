// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/windows/PartSheet.h"

#include "editor/ToolView.h"
#include "editor/views/EditorView.h"
#include "core/Workbench.h"
#include "style/OrviButton.h"
#include "shell/windows/JobSheet.h"
#include "shell/windows/WorkspaceView.h"
#include "shell/windows/WorkspaceWindow.h"
#include "tests/shell/windows/WindowFixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTest>

namespace {

// Drives the sheet that asks which part of a long video to import, in a real workspace window over
// fake media. Each test opens clips through the workbench, calls settle() so that the manual
// queues run and the sheet appears, then edits its fields and imports or skips. The outcome is
// read back from the tool's frames and, for a skipped clip, from the workbench's message. Files
// have to be registered with the fakes before they are opened.
class PartSheetTest : public WindowTest {
protected:
    PartSheetTest() {
        window = std::make_unique<WorkspaceWindow>(
            workbench, services, [] {}, nullptr, nullptr, settingsFile);
        window->show();
        QCoreApplication::processEvents();
        // At 10 frames per second a second of clip gives ten frames 0.1 s apart, which is what the
        // frame counts and times in the tests rest on.
        window->tool().setFps(10);
    }

    // Registers a clip of the given length under /in and returns its path. Nothing is written to
    // disk: the fake finds the clip by its path string.
    std::filesystem::path clip(const std::string& name, double seconds) {
        mediafakes::FakeClip made;
        made.duration = seconds;
        std::filesystem::path path = "/in/" + name;
        media.video.clips[path.string()] = made;
        return path;
    }

    PartSheet* sheet() const { return window->view()->partSheet(); }

    // Declared before the window, which is built on it, so that the window is destroyed first.
    Workbench workbench{dispatcher, background, panels};
    std::unique_ptr<WorkspaceWindow> window;
};

TEST_F(PartSheetTest, ShowsEachLongClipAndTakesTheTypedPart) {
    // Both clips are over the 30 second limit, so each gets its own turn in the sheet, in the
    // order opened.
    workbench.open({clip("one.mp4", 45), clip("two.mkv", 125.5)});
    settle();
    ASSERT_TRUE(sheet()->isVisible());
    EXPECT_FALSE(window->view()->editor()->isEnabled());  // the content beneath is covered
    EXPECT_EQ(sheet()->titleLabel()->text(), QStringLiteral("Choose a Part of one.mp4"));
    EXPECT_EQ(sheet()->lengthOfClipLabel()->text(), QStringLiteral("0:45.000"));
    EXPECT_EQ(sheet()->startField()->text(), QStringLiteral("0:00.000"));
    EXPECT_EQ(sheet()->lengthField()->text(), QStringLiteral("10"));
    // The slider counts tenths of a second: 45 s gives 450 steps.
    EXPECT_EQ(sheet()->startSlider()->maximum(), 450);
    EXPECT_FALSE(sheet()->pictureLabel()->pixmap().isNull());
    EXPECT_EQ(sheet()->importButton()->text(), QStringLiteral("Import"));
    EXPECT_EQ(sheet()->skipButton()->text(), QStringLiteral("Skip"));

    sheet()->startSlider()->setValue(120);  // 12 s
    EXPECT_EQ(sheet()->startField()->text(), QStringLiteral("0:12.000"));
    sheet()->lengthField()->setText(QStringLiteral("0.3"));
    QTest::mouseClick(sheet()->importButton(), Qt::LeftButton);
    QCoreApplication::processEvents();

    ASSERT_TRUE(sheet()->isVisible());
    EXPECT_EQ(sheet()->titleLabel()->text(), QStringLiteral("Choose a Part of two.mkv"));
    EXPECT_EQ(sheet()->lengthOfClipLabel()->text(), QStringLiteral("2:05.500"));
    EXPECT_EQ(sheet()->startField()->text(), QStringLiteral("0:00.000"));
    // Escape is sent to the slider, not the Skip button, so the key has to work from a control
    // inside the sheet.
    QTest::keyClick(sheet()->startSlider(), Qt::Key_Escape);  // Skip
    QCoreApplication::processEvents();
    EXPECT_FALSE(sheet()->isVisible());
    settle();

    const std::vector<GIFFrame>& frames = window->tool().frames();
    // 0.3 s at 10 frames per second is three frames, all from one.mp4. The second of them lies at
    // 12 + 0.1 = 12.1 s.
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_DOUBLE_EQ(frames[1].time->seconds(), 12.1);
    ASSERT_TRUE(workbench.sheet());
    // Skipping does not drop the clip silently: it is reported as too long, in the ordinary
    // message sheet.
    EXPECT_EQ(workbench.sheet()->detail, "two.mkv: Video clips must be 30 seconds or shorter.");
    EXPECT_TRUE(window->view()->sheet()->isVisible());
    workbench.dismissSheet();
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->view()->editor()->isEnabled());
}

TEST_F(PartSheetTest, ReturnImportsAndAnUnreadableTimeIsPutBack) {
    workbench.open({clip("one.mp4", 45)});
    settle();
    sheet()->startField()->setFocus();
    sheet()->startField()->setText(QStringLiteral("soon"));
    // Tab takes the focus out of the field and so ends the edit. "soon" is no time, so the earlier
    // start comes back.
    QTest::keyClick(sheet()->startField(), Qt::Key_Tab);
    EXPECT_EQ(sheet()->startField()->text(), QStringLiteral("0:00.000"));
    sheet()->startField()->setText(QStringLiteral("0:40"));
    // Return is pressed with the new time still being edited, so the one key has to take the typed
    // start and import.
    QTest::keyClick(sheet()->startField(), Qt::Key_Return);
    QCoreApplication::processEvents();
    settle();
    EXPECT_FALSE(sheet()->isVisible());
    // The length is still the initial 10 s, but only 5 s remain after 0:40 in a 45 s clip: 5 × 10
    // = 50 frames.
    ASSERT_EQ(window->tool().frames().size(), 50u);
    EXPECT_DOUBLE_EQ(window->tool().frames()[0].time->seconds(), 40);
}

TEST_F(PartSheetTest, AFileDroppedOverTheSheetIsImportedAfterTheClip) {
    workbench.open({clip("one.mp4", 45)});
    settle();
    ASSERT_TRUE(sheet()->isVisible());
    // The drop is accepted while the sheet is up, yet it neither closes the sheet nor adds a frame
    // until the clip is decided.
    EXPECT_TRUE(drop(window->view(), {still("a.png")}));
    settle();
    EXPECT_TRUE(sheet()->isVisible());
    EXPECT_TRUE(window->tool().frames().empty());

    sheet()->lengthField()->setText(QStringLiteral("0.2"));
    QTest::mouseClick(sheet()->importButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(sheet()->isVisible());
    // 0.2 s gives two frames and the still adds one. The still comes last because it was dropped
    // after the clip was opened.
    ASSERT_EQ(window->tool().frames().size(), 3u);
    EXPECT_EQ(window->tool().frames().back().url, std::filesystem::path("/in/a.png"));
}

}  // namespace
