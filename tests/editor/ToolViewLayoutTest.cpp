// SPDX-License-Identifier: GPL-3.0-or-later
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editor/Presets.h"
#include "editor/ToolView.h"
#include "media/GIFMedia.h"
#include "tests/editor/EditorFixture.h"

namespace {

// Checks the arithmetic behind the layout commands: canvas size and ratio, alignment, number
// fields, drags and presets. A command is called with ordinary, extreme or non-finite values, and
// the result is read back from the editor's options, ratio and frames. Comparing the revision
// before and after shows whether the command counted as a change. Without an import the canvas is
// 640 × 360 with the ratio locked, and many expected values follow from that. Drags need an order:
// the first event takes a snapshot of the selected frames, later events are worked out from it,
// and endGesture clears it.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

using ToolViewLayout = EditorTest;

// The given side is rounded and kept within 1 to 4096, and the other follows at 16:9. A width of
// 5000 becomes 4096, which gives 4096 × 9 / 16 = 2304, and 300.5 becomes 301 with a height of
// 169.3, rounded to 169. A width of 0 becomes 1, and its height of 0.56 also ends at 1.
TEST_F(ToolViewLayout, WidthAndHeightFollowTheLockedRatio) {
    struct Case {
        const char* command;
        double value;
        int64_t width, height;
    };
    const std::vector<Case> cases{
        {"width", 320, 320, 180},  {"width", 5000, 4096, 2304}, {"width", 0, 1, 1},
        {"height", 180, 320, 180}, {"width", 300.5, 301, 169},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + std::to_string(c.value));
        // A new view for each case, since a size left by the case before would no longer have the
        // exact 16:9 ratio.
        ToolView fresh(workbench, services);
        const Uuid before = fresh.revision();
        // The command is a plain character pointer; without the conversion the comparison would be
        // between addresses.
        if (std::string(c.command) == "width") {
            fresh.setWidth(c.value);
        } else {
            fresh.setHeight(c.value);
        }
        EXPECT_EQ(fresh.options().width, c.width);
        EXPECT_EQ(fresh.options().height, c.height);
        EXPECT_EQ(fresh.sizing(), CanvasSizing::manual);
        EXPECT_NE(fresh.revision(), before);
    }
}

// Finite values out of range are clamped, but NaN and the infinities are dropped as a whole. The
// sizing mode must stay at first as well, or a later import would no longer size the canvas.
TEST_F(ToolViewLayout, NonFiniteSizesChangeNothingNotEvenTheSizingMode) {
    const Uuid before = editor.revision();
    for (double value : {kNaN, kInfinity, -kInfinity}) {
        editor.setWidth(value);
        editor.setHeight(value);
    }
    EXPECT_EQ(editor.sizing(), CanvasSizing::first);
    EXPECT_EQ(editor.options().width, 640);
    EXPECT_EQ(editor.options().height, 360);
    EXPECT_EQ(editor.revision(), before);
}

// With the lock off each side stands alone, but setting one still switches the sizing to manual.
TEST_F(ToolViewLayout, UnlockedWidthLeavesTheHeight) {
    editor.setLocked(false);
    editor.setWidth(320);
    EXPECT_EQ(editor.options().width, 320);
    EXPECT_EQ(editor.options().height, 360);
    EXPECT_EQ(editor.sizing(), CanvasSizing::manual);
}

// 640 / 0.5625 = 1137.8, which rounds to a height of 1138. Setting a ratio also turns the lock on.
TEST_F(ToolViewLayout, RatioKeepsTheWidthAndLocks) {
    editor.setLocked(false);
    editor.setRatio(0.5625);
    EXPECT_EQ(editor.options().width, 640);
    EXPECT_EQ(editor.options().height, 1138);
    EXPECT_TRUE(editor.locked());
    EXPECT_EQ(editor.sizing(), CanvasSizing::manual);
    // Turning the lock on took the ratio from the rounded size.
    EXPECT_DOUBLE_EQ(editor.ratio(), 640.0 / 1138.0);
}

// 641 / (16 / 9) = 360.6, rounded to 361. Since the lock was off, turning it on replaces 16:9 by
// 641 / 361, the ratio of the whole-pixel size.
TEST_F(ToolViewLayout, RatioPresetWithTheLockOffKeepsTheRoundedRatio) {
    editor.setLocked(false);
    editor.setWidth(641);
    editor.setRatio(16.0 / 9.0);
    EXPECT_EQ(editor.options().height, 361);
    EXPECT_DOUBLE_EQ(editor.ratio(), 641.0 / 361.0);

    // Already locked: the preset's ratio is kept as given.
    editor.setRatio(4.0 / 3.0);
    EXPECT_DOUBLE_EQ(editor.ratio(), 4.0 / 3.0);
    // 641 × 3 / 4 = 480.75, rounded to 481, while the stored ratio stays exactly 4 / 3.
    EXPECT_EQ(editor.options().height, 481);
}

// The height is the width divided by the ratio, then clamped. Dividing by 0 gives infinity and so
// 4096, dividing by infinity gives 0 and so 1, and NaN also ends at 1.
TEST_F(ToolViewLayout, DegenerateRatiosStillGiveACanvasInRange) {
    const std::vector<std::pair<double, int64_t>> cases{{0, 4096}, {INFINITY, 1}, {NAN, 1}};
    for (auto [ratio, height] : cases) {
        editor.setRatio(ratio);
        EXPECT_EQ(editor.options().height, height) << ratio;
    }
}

TEST_F(ToolViewLayout, TogglingTheLockRecomputesTheRatioWithoutAChange) {
    editor.setLocked(false);
    editor.setWidth(500);  // 500 × 360
    const Uuid before = editor.revision();
    editor.setLocked(true);
    EXPECT_DOUBLE_EQ(editor.ratio(), 500.0 / 360.0);
    editor.setLocked(false);
    // The lock is off, so the width stays 500 and locking again takes 500 / 100 = 5 as the ratio.
    editor.setHeight(100);
    editor.setLocked(true);
    EXPECT_DOUBLE_EQ(editor.ratio(), 5.0);
    EXPECT_NE(editor.revision(), before);  // from setHeight only
}

// Original needs a first frame to take its ratio from and does nothing without one. With the 300 ×
// 100 still the width stays 300 throughout: 1:1 gives a height of 300, Original gives 100, and
// 9:16 gives 300 × 16 / 9 = 533.3, rounded to 533. An unknown label is ignored.
TEST_F(ToolViewLayout, RatioMenuEntries) {
    editor.chooseRatio("Original");  // no frames: disabled, nothing happens
    EXPECT_EQ(editor.sizing(), CanvasSizing::first);
    EXPECT_EQ(editor.originalRatio(), std::nullopt);

    import({still("wide.png", 300, 100)});
    editor.chooseRatio("1:1");
    EXPECT_EQ(editor.options().height, 300);
    editor.chooseRatio("Original");
    EXPECT_EQ(editor.options().height, 100);
    editor.chooseRatio("9:16");
    EXPECT_EQ(editor.options().height, 533);
    editor.chooseRatio("2:1");  // not an entry
    EXPECT_EQ(editor.options().height, 533);
    EXPECT_EQ(editor.options().width, 300);
}

TEST_F(ToolViewLayout, AlignUsesEachFramesOwnPlacement) {
    import({still("four-three.png", 400, 300)});
    // Unlocked first, or the second size call would change the width set by the one before it.
    editor.setLocked(false);
    editor.setWidth(640);
    editor.setHeight(360);  // the picture is placed 480 × 360
    editor.select(editor.frames()[0].id);
    struct Case {
        const char* label;
        double x, y;
    };
    // Offsets count from the centred position, so Left is (480 - 640) / 2 = -80. The cases run on
    // the same frame in this order: the picture is as tall as the canvas, so Top and Bottom leave
    // y at 0 and keep the x of 80 from Right, and Centre resets both.
    const std::vector<Case> cases{
        {"Left", -80, 0}, {"Right", 80, 0}, {"Top", 80, 0}, {"Bottom", 80, 0}, {"Centre", 0, 0},
    };
    for (const Case& c : cases) {
        editor.align(c.label);
        EXPECT_DOUBLE_EQ(editor.frames()[0].x, c.x) << c.label;
        EXPECT_DOUBLE_EQ(editor.frames()[0].y, c.y) << c.label;
    }
    // Top and bottom move a frame that is shorter than the canvas; left and right keep y.
    editor.field("Scale %", &GIFFrame::scale, 1, 1000, 50);
    // At half scale the picture is 240 × 180, so the top edge is at (180 - 360) / 2 = -90 and the
    // right edge at (640 - 240) / 2 = 200.
    editor.align("Top");
    EXPECT_DOUBLE_EQ(editor.frames()[0].y, -90);
    editor.align("Right");
    EXPECT_DOUBLE_EQ(editor.frames()[0].x, 200);
    EXPECT_DOUBLE_EQ(editor.frames()[0].y, -90);
    editor.align("Middle");
    EXPECT_DOUBLE_EQ(editor.frames()[0].x, 0);
    EXPECT_DOUBLE_EQ(editor.frames()[0].y, 0);
}

// A value out of range is stored as the nearest limit and not refused. Infinity becomes the upper
// limit and NaN the lower one, so a field that was committed holds a usable number.
TEST_F(ToolViewLayout, FieldCommitsAreClampedIntoTheFieldsRange) {
    frames({"A", "B"});
    selectOnly({"A", "B"});
    struct Case {
        const char* label;
        double value, stored;
    };
    const std::vector<Case> cases{
        {"Scale %", 0, 1},           {"Scale %", 500, 500}, {"Scale %", 5000, 1000},
        {"X", 20000, 16384},         {"Y", -20000, -16384}, {"Frame seconds", 0, 0.02},
        {"Frame seconds", 200, 163}, {"Scale %", NAN, 1},   {"X", INFINITY, 16384},
    };
    for (const Case& c : cases) {
        // The lookup goes by label and gives null for an unknown one, so it is checked before use.
        // The entry carries the frame member and its limits, which lets one loop cover the
        // different fields.
        const FrameField* f = frameField(c.label);
        ASSERT_NE(f, nullptr) << c.label;
        editor.field(f->label, f->member, f->lower, f->upper, c.value);
        for (const GIFFrame& frame : editor.frames()) {
            EXPECT_DOUBLE_EQ(frame.*(f->member), c.stored) << c.label << " " << c.value;
        }
    }
}

// matching returns a value only if all selected frames agree on it, and nothing if they differ or
// if none is selected.
TEST_F(ToolViewLayout, MatchingSharesAValueOrNothing) {
    frames({"A", "B", "C"});
    EXPECT_EQ(editor.matching(&GIFFrame::scale), 100);  // A selected on import
    editor.select(ids["A"], false, true);
    EXPECT_EQ(editor.matching(&GIFFrame::scale), std::nullopt);  // nothing selected

    selectOnly({"A", "B"});
    EXPECT_EQ(editor.matching(&GIFFrame::scale), 100);
    EXPECT_EQ(editor.matching(&GIFFrame::fit), GIFFit::fit);
    // Only B is changed here, so A and B disagree on both scale and fit once they are selected
    // together.
    editor.select(ids["B"]);
    editor.field("Scale %", &GIFFrame::scale, 1, 1000, 90);
    editor.chooseFit(GIFFit::fill);
    selectOnly({"A", "B"});
    EXPECT_EQ(editor.matching(&GIFFrame::scale), std::nullopt);
    EXPECT_EQ(editor.matching(&GIFFrame::fit), std::nullopt);

    // The mixed entry of the fit picker changes nothing.
    const Uuid before = editor.revision();
    editor.chooseFit(std::nullopt);
    EXPECT_EQ(editor.revision(), before);
    // A real choice goes to both selected frames and ends their disagreement; C is not selected
    // and keeps its fit.
    editor.chooseFit(GIFFit::stretch);
    EXPECT_EQ(editor.matching(&GIFFrame::fit), GIFFit::stretch);
    EXPECT_EQ(editor.frames()[2].fit, GIFFit::fit);
}

// NaN does not compare equal to itself, so even a single selected frame gives no shared value.
TEST_F(ToolViewLayout, MatchingTreatsNaNAsDifferentFromItself) {
    frames({"A"});
    editor.select(ids["A"]);
    editor.modify([](GIFFrame& frame) { frame.x = NAN; });
    EXPECT_EQ(editor.matching(&GIFFrame::x), std::nullopt);
}

// Works on the whole list and ignores the selection, which is emptied first to show it. Fit, scale
// and offsets go back to their defaults, and the duration set by the edit stays.
TEST_F(ToolViewLayout, FitAllResetsEveryFrameSelectedOrNot) {
    frames({"A", "B"});
    selectOnly({"A", "B"});
    editor.modify([](GIFFrame& frame) {
        frame.fit = GIFFit::original;
        frame.scale = 40;
        frame.x = 3;
        frame.y = 4;
        frame.duration = 2;
    });
    // The third argument toggles a single frame, so these two calls leave nothing selected.
    editor.select(ids["A"], false, true);
    editor.select(ids["B"], false, true);
    editor.fitAll();
    for (const GIFFrame& frame : editor.frames()) {
        EXPECT_EQ(frame.fit, GIFFit::fit);
        EXPECT_EQ(frame.scale, 100);
        EXPECT_EQ(frame.x, 0);
        EXPECT_EQ(frame.y, 0);
        EXPECT_EQ(frame.duration, 2);  // timing is not layout
    }
}

// The source is the selected frame that comes first in the list, not the one selected first. With
// C selected and then B added, B is the source, so its default layout replaces C's scale of 150
// and fill.
TEST_F(ToolViewLayout, ApplyToAllCopiesTheFirstSelectedFramesLayoutAndTiming) {
    frames({"A", "B", "C"});
    editor.select(ids["C"]);
    editor.modify([](GIFFrame& frame) {
        frame.fit = GIFFit::fill;
        frame.scale = 150;
        frame.x = -5;
        frame.y = 7;
        frame.duration = 0.5;
    });
    editor.select(ids["B"], false, true);  // B and C: B comes first in the list
    editor.applyToAll();
    EXPECT_EQ(editor.frames()[2].scale, 100);
    EXPECT_EQ(editor.frames()[2].fit, GIFFit::fit);

    editor.select(ids["C"]);
    editor.modify([](GIFFrame& frame) { frame.scale = 150; });
    editor.applyToAll();
    for (const GIFFrame& frame : editor.frames()) {
        EXPECT_EQ(frame.scale, 150);
    }

    editor.select(ids["C"], false, true);  // nothing selected: nothing at all
    const Uuid before = editor.revision();
    editor.applyToAll();
    EXPECT_EQ(editor.revision(), before);
}

// Starts each test with three equal stills, so the size of a drag's result depends on the drag
// alone, and the third frame shows what happens to one that is not selected.
class ToolViewGestures : public EditorTest {
protected:
    // Two selected frames on a canvas where each is placed 400 × 300, and one unselected.
    void SetUp() override {
        import({still("a.png", 400, 300), still("b.png", 400, 300), still("c.png", 400, 300)});
        a = editor.frames()[0].id;
        b = editor.frames()[1].id;
        c = editor.frames()[2].id;
        // The import has already selected the first frame; this adds the second to it.
        editor.select(b, false, true);
        // The canvas takes the first still's size, so a picture fills it exactly, and the scale
        // results in the tests depend on that. The parentheses keep the macro from splitting the
        // braces at their commas.
        ASSERT_EQ(GIFMedia::placement(editor.frames()[0], 400, 300), (RectF{0, 0, 400, 300}));
    }
    // Finds a frame by id at each call, so a check always sees the present values. It throws on an
    // unknown id, which fails the test instead of reading some other frame.
    const GIFFrame& frame(const Uuid& id) {
        for (const GIFFrame& each : editor.frames()) {
            if (each.id == id) {
                return each;
            }
        }
        throw std::logic_error("no such frame");
    }
    Uuid a, b, c;
};

// At a display scale of 0.5 the picture is shown 200 × 150. Corner 3 dragged by 50 across adds 50
// / 200 = 25 percent, and 75 down adds another 75 / 150 = 50, which gives 175. Corner 0 lies
// opposite, so the same 50 across takes 25 away. Results stay within 1 to 1000.
TEST_F(ToolViewGestures, CornerDragsScaleAgainstTheHandlesOwnSize) {
    struct Case {
        int corner;
        double tx, ty, scale;
    };
    const std::vector<Case> cases{
        {3, 50, 0, 125},  {0, 50, 0, 75},   {1, 50, 0, 125}, {2, 0, 75, 150},
        {3, 50, 75, 175}, {0, 0, -75, 150}, {0, 1000, 0, 1}, {3, 100000, 0, 1000},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.corner) + " " + std::to_string(k.tx) + "," + std::to_string(k.ty));
        editor.scaleGesture(a, k.corner, k.tx, k.ty, 0.5);
        EXPECT_DOUBLE_EQ(frame(a).scale, k.scale);
        EXPECT_DOUBLE_EQ(frame(b).scale, k.scale);
        EXPECT_DOUBLE_EQ(frame(c).scale, 100);
        // The next gesture starts from the frames' present scale, so each case has to end its own
        // and return to 100.
        editor.endGesture();
        editor.modify([](GIFFrame& f) { f.scale = 100; });
    }
}

// Every event carries the total distance from the start, so the second one gives 30 / 0.5 = 60 and
// not 80. The snapshot holds the two selected frames until the end. The revision changes once, in
// endGesture, even though the drag came back to where it began.
TEST_F(ToolViewGestures, MoveIsComputedFromTheSnapshotAndCountsOnceAtTheEnd) {
    const Uuid before = editor.revision();
    editor.moveGesture(10, 0, 0.5);
    editor.moveGesture(30, -4, 0.5);
    EXPECT_DOUBLE_EQ(frame(a).x, 60);
    EXPECT_DOUBLE_EQ(frame(a).y, -8);
    EXPECT_DOUBLE_EQ(frame(b).x, 60);
    EXPECT_DOUBLE_EQ(frame(c).x, 0);
    EXPECT_EQ(editor.revision(), before);
    EXPECT_EQ(editor.originalValues().size(), 2u);

    editor.moveGesture(0, 0, 0.5);  // back where it began
    EXPECT_DOUBLE_EQ(frame(a).x, 0);
    editor.endGesture();
    EXPECT_TRUE(editor.originalValues().empty());
    EXPECT_NE(editor.revision(), before);
}

// Frame c is not selected and so has no snapshot to scale from. The drag is dropped as a whole,
// and the selected frames do not move in its place.
TEST_F(ToolViewGestures, ScalingAFrameWithoutASnapshotChangesNothing) {
    editor.scaleGesture(c, 3, 50, 0, 0.5);
    EXPECT_DOUBLE_EQ(frame(a).scale, 100);
    EXPECT_DOUBLE_EQ(frame(c).scale, 100);
}

// Distances are divided by the display scale, so zero, negative and non-finite scales are refused,
// as is a distance of NaN. The empty snapshot list shows that such an event does not even begin a
// gesture.
TEST_F(ToolViewGestures, EventsWithoutAUsableDisplayScaleAreDropped) {
    for (double scale : {0.0, -1.0, kNaN, kInfinity}) {
        editor.moveGesture(10, 10, scale);
        editor.scaleGesture(a, 3, 10, 10, scale);
    }
    editor.moveGesture(NAN, 0, 1);
    EXPECT_DOUBLE_EQ(frame(a).x, 0);
    EXPECT_DOUBLE_EQ(frame(a).scale, 100);
    EXPECT_TRUE(editor.originalValues().empty());
}

// The height is not part of a preset but follows from the locked 16:9 ratio: 1080 × 9 / 16 =
// 607.5, rounded to 608. An unknown name gives the same result as Best Quality. Settings outside
// the preset are moved off their usual values first, so a reset would be noticed.
TEST_F(ToolViewLayout, PresetsSetWidthSpeedAndQualityOnly) {
    editor.setDither(true);
    editor.setLoop(GIFLoop::none);
    editor.setTransparent(false);
    editor.setFps(20);
    struct Case {
        const char* preset;
        int64_t width, height;
        double speed;
        GIFQuality quality;
    };
    const std::vector<Case> cases{
        {"Chat", 320, 180, 1.25, GIFQuality::compact},
        {"Email", 480, 270, 1.1, GIFQuality::compact},
        {"Web", 640, 360, 1.0, GIFQuality::standard},
        {"Best Quality", 1080, 608, 1.0, GIFQuality::high},
        {"Something else", 1080, 608, 1.0, GIFQuality::high},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        // Set before each preset so that a preset with speed 1.0 has to write it and cannot pass
        // by leaving the speed alone.
        editor.setSpeed(3);
        editor.applyPreset(c.preset);
        EXPECT_EQ(editor.options().width, c.width);
        EXPECT_EQ(editor.options().height, c.height);
        EXPECT_DOUBLE_EQ(editor.options().speed, c.speed);
        EXPECT_EQ(editor.options().quality, c.quality);
        EXPECT_EQ(editor.sizing(), CanvasSizing::manual);
        EXPECT_TRUE(editor.options().dither);
        EXPECT_EQ(editor.options().loop, GIFLoop::none);
        EXPECT_FALSE(editor.options().transparent);
        EXPECT_EQ(editor.fps(), 20);
    }
}

// The value is limited to 1 to 99 and its fraction cut off, not rounded, so 5.9 becomes 5 and
// 99.99 becomes 99. NaN counts as the lower limit. Successive results differ, so each commit has
// something to change.
TEST_F(ToolViewLayout, RepeatsAreClampedAndTruncated) {
    const std::vector<std::pair<double, int64_t>> cases{
        {0, 1}, {150, 99}, {5.9, 5}, {NAN, 1}, {INFINITY, 99}, {-INFINITY, 1}, {99.99, 99},
    };
    for (auto [value, stored] : cases) {
        const Uuid before = editor.revision();
        editor.commitRepeats(value);
        EXPECT_EQ(editor.options().count, stored) << value;
        EXPECT_NE(editor.revision(), before);
    }
    editor.setCount(0);
    EXPECT_EQ(editor.options().count, 1);
    editor.setCount(100);
    EXPECT_EQ(editor.options().count, 99);
}

// Speeds outside the slider's ends are pulled to them, 10 to 4 and 0 to 0.25.
TEST_F(ToolViewLayout, SpeedStaysOnTheSlidersRange) {
    editor.setSpeed(10);
    EXPECT_DOUBLE_EQ(editor.options().speed, 4);
    editor.setSpeed(0);
    EXPECT_DOUBLE_EQ(editor.options().speed, 0.25);
    editor.setSpeed(NAN);
    EXPECT_DOUBLE_EQ(editor.options().speed, 0.25);
}

// Names must match exactly. The lower-case chat is not found and falls back to Best Quality, while
// a field label without its percent sign gives null, so callers of frameField have to check. The
// last line also fixes the menu's order, with 9 / 16 = 0.5625 at index 3.
TEST(Presets, MenusAndTheirLabels) {
    EXPECT_EQ(widthPresetLabel(320), "320 px");
    EXPECT_EQ(exportPreset("Chat").width, 320);
    EXPECT_EQ(exportPreset("chat").name, "Best Quality");
    EXPECT_EQ(frameField("Scale"), nullptr);
    EXPECT_DOUBLE_EQ(*ratioPresets[3].ratio, 0.5625);
}

}  // namespace
