// SPDX-License-Identifier: GPL-3.0-or-later
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "editor/views/CanvasView.h"
#include "editor/views/EditorView.h"
#include "editor/views/FilmstripList.h"
#include "editor/views/FilmstripView.h"
#include "editor/views/SettingsView.h"
#include "editor/views/PlaybackBar.h"
#include "tests/editor/views/ViewFixture.h"

namespace {

using std::chrono::milliseconds;

// Checks the whole editor window: the placing of its columns, and what showing, hiding, a running
// job and keyboard focus do to the editor behind it. The view is built with the fixture but shown
// only when a test asks, because several tests depend on what happens before that. Work started
// without settle() stays pending, which lets a test look at the window in the middle of a job.
class Editor : public ViewTest {
protected:
    void showEditor() { show(view, QSize(1175, 735)); }

    EditorView view{editor};
};

TEST_F(Editor, LaysOutThreeColumnsWithTheMarginsAndGaps) {
    showEditor();
    EXPECT_EQ(view.filmstrip()->geometry(), QRect(14, 14, 202, 735 - 28));
    EXPECT_EQ(view.inspector()->geometry(), QRect(1175 - 14 - 284, 14, 284, 735 - 28));
    const QRect canvas = view.canvas()->geometry();
    const QRect bar = view.playbackBar()->geometry();
    // Left margin 14, filmstrip 202, gap 13. With the inspector's 284 and the same gap and margin
    // on the right, 635 points remain for the canvas.
    EXPECT_EQ(canvas.left(), 14 + 202 + 13);
    // QRect::right() and bottom() name the last pixel inside, hence the + 1 before a gap is
    // measured.
    EXPECT_EQ(canvas.right() + 1 + 13, view.inspector()->x());
    EXPECT_EQ(canvas.top(), 14);
    EXPECT_EQ(bar.top() - (canvas.bottom() + 1), 12);
    EXPECT_EQ(bar.bottom() + 1, 735 - 14);
    EXPECT_EQ(bar.width(), canvas.width());
}

TEST_F(Editor, BecomesTheOpenHandlerWhenShownAndTakesFilesThatWaited) {
    workbench.open({still("early.png")});
    settle();
    // Settling alone imports nothing, as no view has been shown to take the file yet.
    EXPECT_TRUE(editor.frames().empty());
    showEditor();
    settle();
    ASSERT_EQ(editor.frames().size(), 1u);
    EXPECT_EQ(editor.frames().front().url, "/in/early.png");
}

TEST_F(Editor, EstimatesOnlyWhileShownAndStopsPlaybackWhenHidden) {
    import({still("a.png"), still("b.png")});
    timers.advance(milliseconds(500));
    EXPECT_EQ(background.queued(), 0u);  // not on screen: no estimate

    showEditor();
    timers.advance(milliseconds(500));
    settle();
    EXPECT_TRUE(editor.estimate().has_value());

    editor.playback();
    ASSERT_TRUE(editor.playing());
    view.hide();
    EXPECT_FALSE(editor.playing());
    // A changed option would call for a new estimate if the view were still on screen.
    editor.setDither(true);
    timers.advance(milliseconds(500));
    EXPECT_EQ(background.queued(), 0u);
}

TEST_F(Editor, ARunningJobDisablesEveryColumn) {
    showEditor();
    // Called directly and not settled, so the import is still running during the checks that
    // follow.
    editor.importFiles({still("a.png")});
    ASSERT_TRUE(workbench.busy());
    EXPECT_FALSE(view.filmstrip()->isEnabled());
    EXPECT_FALSE(view.canvas()->isEnabled());
    EXPECT_FALSE(view.playbackBar()->isEnabled());
    EXPECT_FALSE(view.inspector()->isEnabled());
    QTest::keyClick(&view, Qt::Key_Space);
    EXPECT_FALSE(editor.playing());
    settle();
    EXPECT_TRUE(view.filmstrip()->isEnabled());
    EXPECT_TRUE(view.inspector()->isEnabled());
    QTest::keyClick(&view, Qt::Key_Space);
    EXPECT_TRUE(editor.playing());
}

TEST_F(Editor, KeysTypedIntoAFieldStayInTheField) {
    showEditor();
    import({still("a.png"), still("b.png")});
    auto* field = view.inspector()->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    field->setFocus();
    // End puts the cursor behind the text so that Backspace has something to remove. A key that
    // escaped the field would delete a frame or start playback, which the two checks below would
    // catch.
    QTest::keyClick(field, Qt::Key_End);
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClick(field, Qt::Key_Space);
    EXPECT_EQ(editor.frames().size(), 2u);
    EXPECT_FALSE(editor.playing());

    view.filmstrip()->list()->setFocus();
    // The same key does delete once the list has the focus, so the field alone was holding it
    // back.
    QTest::keyClick(view.filmstrip()->list(), Qt::Key_Delete);
    EXPECT_EQ(editor.frames().size(), 1u);
}

}  // namespace
