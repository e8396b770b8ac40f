// SPDX-License-Identifier: GPL-3.0-or-later
#include <QImage>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "editor/views/CanvasGeometry.h"
#include "editor/views/CanvasView.h"
#include "editor/views/PlaybackBar.h"
#include "style/OrviButton.h"
#include "style/WorkspaceDropZone.h"
#include "tests/editor/views/ViewFixture.h"

namespace {

// Checks how a canvas is fitted into its view, how mouse drags turn into edits of a frame, what
// gets painted, and how the play button and Space drive playback. The geometry is tested as plain
// arithmetic. The other tests build a widget on the fixture's editor, send it Qt mouse or key
// events, and read back the editor's state or the grabbed pixels. Queued background work finishes
// when a test calls settle(), so the state before and after a picture arrives can be told apart.
TEST(CanvasGeometry, DrawsTheCanvasAsLargeAsTheAreaAllowsCentred) {
    const CanvasGeometry g = CanvasGeometry::make({800, 600}, 640, 360, RectF{0, 0, 640, 360});
    EXPECT_DOUBLE_EQ(g.scale, 1.25);
    // Width is the tighter side: 800 / 640 = 1.25 against 600 / 360 = 1.67. The height becomes 360
    // × 1.25 = 450, which leaves (600 − 450) / 2 = 75 above.
    EXPECT_EQ(g.box, QRectF(0, 75, 800, 450));
    EXPECT_EQ(g.frame, g.box);

    // A frame placed off centre keeps its offset, scaled.
    const CanvasGeometry off = CanvasGeometry::make({800, 600}, 640, 360, RectF{100, 20, 320, 180});
    // x is 100 × 1.25 = 125, and y is 20 × 1.25 plus the 75 above the canvas, so 100.
    EXPECT_EQ(off.frame, QRectF(125, 100, 400, 225));
    EXPECT_EQ(off.corner(0), QPointF(125, 100));
    EXPECT_EQ(off.corner(1), QPointF(525, 100));
    EXPECT_EQ(off.corner(2), QPointF(125, 325));
    EXPECT_EQ(off.corner(3), QPointF(525, 325));
    // A handle is a 10 × 10 square centred on its corner, so half of it lies outside the frame.
    EXPECT_EQ(off.handle(3), QRectF(520, 320, 10, 10));

    // A tiny area never collapses the canvas below the lower bound of the scale.
    EXPECT_DOUBLE_EQ(CanvasGeometry::make({1, 1}, 4096, 4096, RectF{0, 0, 4096, 4096}).scale, 0.001);
    // Small canvases are enlarged to fill the area: 2000 / 100 = 20 wins over 2000 / 50 = 40.
    EXPECT_DOUBLE_EQ(CanvasGeometry::make({2000, 2000}, 100, 50, RectF{0, 0, 100, 50}).scale, 20);
}

// The worked example of the gestures: display scale 0.5 and a frame placed 400 × 300.
class Canvas : public ViewTest {
protected:
    // The import makes the canvas 400 × 300, which fills the 200 × 150 view exactly. Every drag
    // point below relies on that, and a failed ASSERT here keeps the test body from running.
    void SetUp() override {
        show(view, QSize(200, 150));
        import({still("a.png", 400, 300)});
        ASSERT_EQ(editor.options().width, 400);
        ASSERT_EQ(editor.options().height, 300);
        ASSERT_DOUBLE_EQ(view.canvasGeometry()->scale, 0.5);
    }

    const GIFFrame& frame() const { return editor.frames().front(); }

    CanvasView view{editor};
};

TEST_F(Canvas, DragsGiveTheWorkedExamplesValues) {
    struct Case {
        const char* what;
        QPoint from;
        QPoint to;
        double scale;
        double x;
        const char* undo;
    };
    // One point on screen is two canvas pixels. The right edge moved by 50 points widens 400 to
    // 500, so 125 %; the left edge moved inwards by 50 gives 300, so 75 %. Moving the box by 30
    // points gives x = 60. Scaling leaves x at 0.
    const std::vector<Case> cases{
        {"bottom-right handle 50 right", {200, 150}, {250, 150}, 125, 0, "Undo Scale"},
        // QTest reads (0, 0) as the centre
        {"top-left handle 50 right", {1, 1}, {51, 1}, 75, 0, "Undo Scale"},
        {"box 30 right", {100, 75}, {130, 75}, 100, 60, "Undo Move"},
    };
    for (const Case& c : cases) {
        // Each case starts from scale 100 and offset 0 again. The undo count is read afterwards,
        // so a step recorded by the fit itself is not counted as the drag's.
        editor.fitAll();
        const Uuid revision = editor.revision();
        const size_t steps = editor.history().undoCount();
        drag(&view, c.from, c.to);
        // Every move event of the drag, one step.
        EXPECT_EQ(editor.history().undoCount(), steps + 1) << c.what;
        EXPECT_EQ(editor.undoTitle(), c.undo) << c.what;
        EXPECT_DOUBLE_EQ(frame().scale, c.scale) << c.what;
        EXPECT_DOUBLE_EQ(frame().x, c.x) << c.what;
        EXPECT_DOUBLE_EQ(frame().y, 0) << c.what;
        EXPECT_TRUE(editor.originalValues().empty()) << c.what;
        EXPECT_NE(editor.revision(), revision) << c.what;
    }
}

TEST_F(Canvas, ADragShorterThanTenPointsDoesNothing) {
    // The first point grabs the bottom-right handle, the second the box, so the threshold is
    // checked for scaling and for moving.
    for (const QPoint from : {QPoint(200, 150), QPoint(100, 75)}) {
        const Uuid revision = editor.revision();
        drag(&view, from, from + QPoint(6, 7));  // 9.2 points
        EXPECT_DOUBLE_EQ(frame().scale, 100);
        EXPECT_DOUBLE_EQ(frame().x, 0);
        // An unchanged revision shows that the short drag was no edit at all, not an edit that
        // ended on the old values.
        EXPECT_EQ(editor.revision(), revision);
    }
    // Once past ten points the translation counts from the press, not from where the gesture began.
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(100, 75));
    QTest::mouseMove(&view, QPoint(111, 75));
    // 11 points / 0.5 = 22. Counting from the ten-point threshold would give only 2.
    EXPECT_DOUBLE_EQ(frame().x, 22);
    // The threshold applies once per gesture: back at the press point the frame follows to 0
    // instead of keeping its last offset.
    QTest::mouseMove(&view, QPoint(100, 75));
    EXPECT_DOUBLE_EQ(frame().x, 0);
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(100, 75));
    EXPECT_TRUE(editor.originalValues().empty());
}

TEST_F(Canvas, NoBoxOrHandlesWithoutSelectionOrDuringPlayback) {
    EXPECT_TRUE(view.showsSelection());
    // The third argument toggles, so the frame that the import selected drops out of the
    // selection.
    editor.select(frame().id, false, true);  // nothing selected now; the frame is still shown
    ASSERT_NE(editor.displayed(), nullptr);
    EXPECT_FALSE(view.showsSelection());
    // This starts where the bottom-right handle would be and is long enough to count, so only the
    // missing selection keeps the scale at 100.
    drag(&view, {200, 150}, {250, 150});
    EXPECT_DOUBLE_EQ(frame().scale, 100);

    editor.select(frame().id);
    EXPECT_TRUE(view.showsSelection());
    editor.playback();
    EXPECT_FALSE(view.showsSelection());
    drag(&view, {100, 75}, {130, 75});
    EXPECT_DOUBLE_EQ(frame().x, 0);
    editor.stop();
    EXPECT_TRUE(view.showsSelection());
}

TEST_F(Canvas, BackgroundIsTheCheckerboardOrTheColourWell) {
    // At 10 % the frame covers 20 × 15 points around (100, 75), well away from the corner pixels
    // sampled below.
    editor.field("Scale %", &GIFFrame::scale, 1, 1000, 10);  // leave the canvas mostly bare
    editor.setTransparent(true);
    QImage shot = view.grab().toImage();
    // Cells of 12 points from the canvas's top left: (0, 0) even and dark, (1, 0) and (0, 1) odd.
    const int dark = qRound(0.22 * 255);
    const int light = qRound(0.29 * 255);
    // Pixel 5 lies in cell 0 and pixel 17 in cell 1. Reading different channels also shows that
    // the cells are grey, and the tolerance of 1 allows for rounding.
    EXPECT_NEAR(shot.pixelColor(5, 5).red(), dark, 1);
    EXPECT_NEAR(shot.pixelColor(17, 5).red(), light, 1);
    EXPECT_NEAR(shot.pixelColor(5, 17).green(), light, 1);
    EXPECT_NEAR(shot.pixelColor(17, 17).blue(), dark, 1);

    editor.setTransparent(false);
    editor.setBackground({1, 0, 0});
    shot = view.grab().toImage();
    EXPECT_EQ(shot.pixelColor(5, 5), QColor(255, 0, 0));
    EXPECT_EQ(shot.pixelColor(17, 17), QColor(255, 0, 0));
    // The frame's preview sits in the middle.
    EXPECT_EQ(shot.pixelColor(100, 75), QColor(200, 100, 50));
}

class EmptyCanvas : public ViewTest {
protected:
    void SetUp() override { show(view, QSize(600, 400)); }
    CanvasView view{editor};
};

TEST_F(EmptyCanvas, ShowsTheDropZoneUntilThereIsAFrame) {
    ASSERT_TRUE(view.dropZone()->isVisible());
    EXPECT_EQ(view.dropZone()->titleLabel()->text(), QStringLiteral("Drop images or video here"));
    EXPECT_EQ(view.dropZone()->detailLabel()->text(),
              QStringLiteral("Mix still images with video clips up to 30 seconds."));
    // Without a frame there is no geometry, so callers have to test the result before they use it.
    EXPECT_FALSE(view.canvasGeometry());

    // These are the files the open panel hands back. The editor is registered with the workbench
    // before the click so that the opened files reach it.
    panels.files = std::vector<std::filesystem::path>{still("a.png")};
    editor.registerWithWorkbench();
    QTest::mouseClick(view.dropZone()->openButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(editor.frames().size(), 1u);
    EXPECT_FALSE(view.dropZone()->isVisible());
    EXPECT_TRUE(view.canvasGeometry());
}

TEST_F(EmptyCanvas, PaintsThePreviewThenTheSharpPictureOnceItArrives) {
    // A 1280 × 720 photo whose 400 × 225 preview is red and whose larger pictures are blue.
    const std::filesystem::path photo = still("photo.png", 1280, 720);
    // The colour depends on the decoded width, so a single pixel tells which picture was painted.
    media.images.files[photo.string()].pattern = [](int64_t w, int64_t h) {
        return mediafakes::solid(
            w, h, w > 400 ? mediafakes::RGBA{0, 0, 200, 255} : mediafakes::RGBA{200, 0, 0, 255});
    };
    import({photo});
    // Lets the view paint while the larger picture is still outstanding; settle() below delivers
    // it.
    QCoreApplication::processEvents();
    EXPECT_FALSE(view.paintedSharp());
    EXPECT_EQ(view.grab().toImage().pixelColor(300, 200), QColor(200, 0, 0));

    // The arrival alone repaints the canvas.
    settle();
    QCoreApplication::processEvents();
    EXPECT_TRUE(view.paintedSharp());
    EXPECT_EQ(view.grab().toImage().pixelColor(300, 200), QColor(0, 0, 200));
    // It was decoded at the size the canvas draws it: 600 × 337.5 points, one device pixel each, the
    // height rounded up.
    EXPECT_NEAR(static_cast<double>(media.images.maxima.back()), 600, 1);

    // A drag on the bottom-right handle repaints from the picture at hand, decoding nothing until it ends.
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(596, 366));
    // The canvas is drawn at 600 / 1280, so its bottom-right corner is at (600, 368.75) and the
    // press at (596, 366) hits the handle. The first move covers 16 points and already passes the
    // drag threshold.
    for (int x = 580; x >= 520; x -= 20) {
        QTest::mouseMove(&view, QPoint(x, 366));
        QCoreApplication::processEvents();
        EXPECT_FALSE(view.paintedSharp()) << x;
        EXPECT_EQ(background.queued(), 0u) << x;
    }
    // Still blue: while dragging, the larger picture is drawn at the new size, and the view does
    // not fall back to the red preview.
    EXPECT_EQ(view.grab().toImage().pixelColor(250, 200), QColor(0, 0, 200));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(520, 366));
    EXPECT_LT(editor.frames().front().scale, 100);
    QCoreApplication::processEvents();
    // The repaint after the release asks for one picture at the final size, however many sizes the
    // drag went through.
    EXPECT_EQ(background.queued(), 1u);
    settle();
    QCoreApplication::processEvents();
    EXPECT_TRUE(view.paintedSharp());
}

class Playback : public ViewTest {
protected:
    void SetUp() override { show(bar, QSize(600, 40)); }
    PlaybackBar bar{editor};
};

TEST_F(Playback, ButtonReadsPlayOrStopAndNeedsFrames) {
    EXPECT_EQ(bar.sizeLabel()->text(), QStringLiteral("640 × 360"));
    EXPECT_EQ(bar.playButton()->text(), QStringLiteral("Play"));
    EXPECT_FALSE(bar.playButton()->isEnabled());
    // Space goes through the same condition as the disabled button: without frames nothing starts.
    QTest::keyClick(&bar, Qt::Key_Space);
    EXPECT_FALSE(editor.playing());

    import({still("a.png", 320, 240), still("b.png", 320, 240)});
    EXPECT_EQ(bar.sizeLabel()->text(), QStringLiteral("320 × 240"));
    ASSERT_TRUE(bar.playButton()->isEnabled());
    QTest::mouseClick(bar.playButton(), Qt::LeftButton);
    EXPECT_TRUE(editor.playing());
    EXPECT_EQ(bar.playButton()->text(), QStringLiteral("Stop"));
    // The timers are advanced by hand, so one second of playback passes without waiting and the
    // preview reaches the second frame.
    timers.advance(std::chrono::milliseconds(1000));
    EXPECT_EQ(editor.preview(), editor.frames()[1].id);

    QTest::keyClick(&bar, Qt::Key_Space);
    EXPECT_FALSE(editor.playing());
    EXPECT_EQ(bar.playButton()->text(), QStringLiteral("Play"));
    // Playback is stopped at this point, so a Ctrl+Space taken for Space would start it. The plain
    // Space that follows proves the bar still listens.
    QTest::keyClick(&bar, Qt::Key_Space, Qt::ControlModifier);  // only without modifiers
    EXPECT_FALSE(editor.playing());
    QTest::keyClick(&bar, Qt::Key_Space);
    EXPECT_TRUE(editor.playing());
}

}  // namespace
