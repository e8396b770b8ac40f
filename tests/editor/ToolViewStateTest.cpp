// SPDX-License-Identifier: GPL-3.0-or-later
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editor/CanvasSizing.h"
#include "editor/SRGBColor.h"
#include "editor/ToolView.h"
#include "tests/editor/EditorFixture.h"

namespace {

// Checks the state the editor keeps between commands: fixed texts, canvas size, colours, selection
// and the order of frames. Tests name their frames by letters, look them up through `ids`, and
// read the outcome back with order() and selected(). Selection works with an anchor, the frame
// from which a shift-click measures its range. Many tests save revision() before a command and
// compare it afterwards, since a new revision marks a document change and an equal one shows that
// the command was ignored.
TEST(ToolViewDescriptors, AreTheToolsOwnTexts) {
    EXPECT_EQ(ToolView::name, "OrviGIF");
    EXPECT_EQ(ToolView::tagline, "Make GIFs from video and images.");
    EXPECT_EQ(ToolView::entryHeadline, "Animate your images.");
    EXPECT_EQ(ToolView::entryDetail, "Make a GIF from images, video clips or both.");
    EXPECT_EQ(ToolView::openTitle, "Open Images or Video…");
    EXPECT_TRUE(ToolView::showsToolbarOpen);
    EXPECT_EQ(ToolView::windowSize, (SizeF{1175, 735}));
    const std::vector<std::string> types{"png",  "jpg", "jpeg", "heic", "tif", "tiff", "bmp",  "webp",
                                         "avif", "gif", "apng", "mp4",  "mov", "m4v",  "webm", "mkv",
                                         "avi",  "ts",  "mts",  "m2ts", "3gp", "ogv"};
    EXPECT_EQ(ToolView::types(), types);
}

TEST(CanvasSizing, LabelsConvertBothWaysExactly) {
    const std::vector<std::string> labels{"First frame", "Largest", "Smallest", "Manual"};
    // Pairs labels with sizings by position, so a new sizing needs its label at the same place in
    // the list above.
    for (size_t i = 0; i < allCanvasSizings.size(); ++i) {
        EXPECT_EQ(label(allCanvasSizings[i]), labels[i]);
        EXPECT_EQ(canvasSizing(labels[i]), allCanvasSizings[i]);
    }
    // The lookup wants the whole label in its exact case; neither lower case nor a prefix will do.
    EXPECT_EQ(canvasSizing("first frame"), std::nullopt);
    EXPECT_EQ(canvasSizing("first"), std::nullopt);
}

TEST(CanvasSizing, DimensionsClampThenRoundHalvesAway) {
    // The result lies between 1 and 4096 whatever comes in: NaN and minus infinity give 1,
    // infinity gives 4096. Within the range, 300.5 goes up to 301 and 300.49 down to 300.
    const std::vector<std::pair<double, int64_t>> cases{
        {300.5, 301},   {200.5, 201}, {300.49, 300}, {0, 1},           {-5, 1},        {0.4, 1},
        {4096.4, 4096}, {5000, 4096}, {NAN, 1},      {INFINITY, 4096}, {-INFINITY, 1},
    };
    for (auto [value, expected] : cases) {
        EXPECT_EQ(canvasDimension(value), expected) << value;
    }
}

TEST(SRGBColor, ComponentsAreTruncatedAfterScaling) {
    // 0.5 * 255 = 127.5 becomes 127, and 0.999 * 255 = 254.7 becomes 254, where rounding would
    // give 128 and 255.
    EXPECT_EQ(toRGB({0.5, 0.5, 0.5}), (RGB{127, 127, 127}));
    EXPECT_EQ(toRGB({0.999, 1, 0}), (RGB{254, 255, 0}));
    // A component above 1 or NaN yields no colour at all instead of being clamped.
    EXPECT_EQ(toRGB({1.2, 0, 0}), std::nullopt);
    EXPECT_EQ(toRGB({NAN, 0, 0}), std::nullopt);
}

using ToolViewState = EditorTest;

TEST_F(ToolViewState, StartsEmptyWithTheDefaults) {
    EXPECT_TRUE(editor.frames().empty());
    EXPECT_TRUE(editor.selection().empty());
    EXPECT_EQ(editor.anchor(), std::nullopt);
    EXPECT_EQ(editor.sizing(), CanvasSizing::first);
    EXPECT_TRUE(editor.locked());
    // Matches the default canvas, 640 by 360.
    EXPECT_DOUBLE_EQ(editor.ratio(), 16.0 / 9.0);
    EXPECT_EQ(editor.fps(), 15);
    EXPECT_EQ(editor.background(), (SRGBColor{0, 0, 0}));
    EXPECT_EQ(editor.options().width, 640);
    EXPECT_EQ(editor.options().height, 360);
    EXPECT_EQ(editor.displayed(), nullptr);
    EXPECT_FALSE(editor.playing());
    EXPECT_EQ(editor.estimate(), std::nullopt);
    EXPECT_EQ(editor.output(), std::nullopt);
}

TEST_F(ToolViewState, ShiftClickSelectsTheRangeFromTheAnchorEachTime) {
    frames({"A", "B", "C", "D", "E"});
    editor.select(ids["C"]);
    // The second argument stands for shift and the third for command. A plain shift-click leaves
    // the anchor where it is.
    editor.select(ids["A"], true, false);
    EXPECT_EQ(selected(), "A B C");
    EXPECT_EQ(editor.anchor(), ids["C"]);
    // The new range replaces the old one, so A and B drop out and C to E is measured from the same
    // anchor.
    editor.select(ids["E"], true, false);
    EXPECT_EQ(selected(), "C D E");
    EXPECT_EQ(editor.anchor(), ids["C"]);
}

TEST_F(ToolViewState, ShiftWithCommandAddsTheRange) {
    frames({"A", "B", "C", "D", "E"});
    editor.select(ids["A"]);
    editor.select(ids["D"], false, true);  // anchor D
    // The range D to E is added to the selection, so A stays although it lies outside the range.
    editor.select(ids["E"], true, true);
    EXPECT_EQ(selected(), "A D E");
}

TEST_F(ToolViewState, CommandClickTogglesAndMovesTheAnchor) {
    frames({"A", "B", "C", "D"});
    editor.select(ids["B"]);
    editor.select(ids["B"], false, true);
    EXPECT_EQ(selected(), "");
    // Deselecting B still makes it the anchor, which is why the shift-click on D below brings B
    // back in.
    EXPECT_EQ(editor.anchor(), ids["B"]);
    editor.select(ids["D"], true, false);
    EXPECT_EQ(selected(), "B C D");
}

TEST_F(ToolViewState, ShiftClickWithAVanishedAnchorActsAsAPlainOrCommandClick) {
    frames({"A", "B", "C", "D"});
    editor.select(ids["B"]);
    editor.remove();
    ASSERT_EQ(editor.anchor(), ids["B"]);  // kept, naming a frame that is gone
    // With no anchor left to measure from, shift is ignored: D is selected alone and becomes the
    // new anchor.
    editor.select(ids["D"], true, false);
    EXPECT_EQ(selected(), "D");
    EXPECT_EQ(editor.anchor(), ids["D"]);

    editor.select(ids["A"]);
    editor.remove();
    // The same with command held, which acts as a command-click and adds C to the empty selection.
    editor.select(ids["C"], true, true);
    EXPECT_EQ(selected(), "C");
    EXPECT_EQ(editor.anchor(), ids["C"]);
}

TEST_F(ToolViewState, RemoveClearsSelectionButKeepsAnchor) {
    frames({"A", "B", "C", "D"});
    selectOnly({"B", "D"});
    const Uuid before = editor.revision();
    editor.remove();
    EXPECT_EQ(order(), "A C");
    EXPECT_TRUE(editor.selection().empty());
    // The anchor still names D, a frame that has just been removed, so code using it has to cope
    // with an id missing from the list.
    EXPECT_EQ(editor.anchor(), ids["D"]);
    EXPECT_NE(editor.revision(), before);
}

TEST_F(ToolViewState, RemoveAndDuplicateWithNothingSelectedStillCountAsChanges) {
    frames({"A", "B"});
    editor.select(ids["A"], false, true);  // deselect
    // Both commands have the same signature, so one loop can run them through member pointers.
    for (auto command : {&ToolView::remove, &ToolView::duplicate}) {
        const Uuid before = editor.revision();
        (editor.*command)();
        EXPECT_EQ(order(), "A B");
        EXPECT_NE(editor.revision(), before);
    }
}

TEST_F(ToolViewState, DuplicatePutsFreshCopiesBehindAndSelectsThem) {
    frames({"A", "B", "C"});
    selectOnly({"B", "C"});
    editor.duplicate();
    // "?" marks a frame whose id is not among the named ones. Each copy sits right behind its
    // original, not at the end of the list.
    ASSERT_EQ(order(), "A B ? C ?");
    std::set<Uuid> all;
    for (const GIFFrame& frame : editor.frames()) {
        all.insert(frame.id);
    }
    // Five different ids show that no copy shares one with its original, while the url checks
    // below show that both name the same file.
    EXPECT_EQ(all.size(), 5u);
    const auto& f = editor.frames();
    EXPECT_EQ(editor.selection(), (std::set<Uuid>{f[2].id, f[4].id}));
    EXPECT_EQ(f[2].url, f[1].url);
    EXPECT_EQ(f[4].url, f[3].url);
}

TEST_F(ToolViewState, ReorderMovesTheDraggedFrameToTheTargetsPlace) {
    struct Case {
        std::string dragged, target, result;
        bool moved;
    };
    const std::vector<Case> cases{
        {"A", "C", "B C A D", true},
        {"D", "B", "A D B C", true},
        {"A", "A", "A B C D", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dragged + " onto " + c.target);
        // Each case starts from a fresh A B C D, since the case before has reordered the list.
        clear();
        frames({"A", "B", "C", "D"});
        editor.beginDrag(ids[c.dragged]);
        EXPECT_EQ(editor.reorder(ids[c.target]), c.moved);
        EXPECT_EQ(order(), c.result);
        // The drag is over after reorder() even when nothing moved.
        EXPECT_EQ(editor.dragged(), std::nullopt);
    }
}

TEST_F(ToolViewState, ReorderWithoutADragOrOntoAStrangerChangesNothing) {
    frames({"A", "B"});
    const Uuid before = editor.revision();
    EXPECT_FALSE(editor.reorder(ids["B"]));
    editor.beginDrag(ids["A"]);
    // An unknown target also ends the drag, so a later reorder() needs a new beginDrag().
    EXPECT_FALSE(editor.reorder(Uuid::make()));
    EXPECT_EQ(editor.dragged(), std::nullopt);
    EXPECT_EQ(order(), "A B");
    EXPECT_EQ(editor.revision(), before);
}

TEST_F(ToolViewState, NudgeSwapsWithinTheListAndIgnoresTheEnds) {
    frames({"A", "B", "C"});
    const Uuid before = editor.revision();
    editor.nudge(ids["A"], -1);
    editor.nudge(ids["C"], 1);
    // An extreme offset must be turned down like any other that leaves the list.
    editor.nudge(ids["B"], INT64_MIN);
    editor.nudge(Uuid::make(), 1);
    EXPECT_EQ(order(), "A B C");
    EXPECT_EQ(editor.revision(), before);

    editor.nudge(ids["A"], 1);
    EXPECT_EQ(order(), "B A C");
    // C swaps places with the frame two to its left: B A C becomes C A B. Taking C out and
    // inserting it in front would give C B A instead.
    editor.nudge(ids["C"], -2);
    EXPECT_EQ(order(), "C A B");
    EXPECT_NE(editor.revision(), before);
}

TEST_F(ToolViewState, DisplayedIsThePlayingThenFirstSelectedInListOrderThenFirst) {
    frames({"A", "B", "C"});
    editor.select(ids["A"], false, true);  // nothing selected
    EXPECT_EQ(editor.displayed()->id, ids["A"]);
    editor.select(ids["C"]);
    editor.select(ids["B"], false, true);
    // B and C are both selected, and B comes first in the list although both were clicked after A.
    EXPECT_EQ(editor.displayed()->id, ids["B"]);  // not the most recently clicked
    editor.playback();
    // Playback takes precedence over the selection and begins with the first frame of the list.
    EXPECT_EQ(editor.displayed()->id, ids["A"]);
}

TEST_F(ToolViewState, EveryEditClearsEstimateAndOutputAndRenewsTheRevision) {
    frames({"A"});
    const Uuid before = editor.revision();
    int notified = 0;
    // The subscription is held in a local so that it is still in force when changed() runs.
    Subscription subscription = editor.observers().subscribe([&] { ++notified; });
    editor.changed();
    EXPECT_NE(editor.revision(), before);
    EXPECT_EQ(editor.estimate(), std::nullopt);
    EXPECT_EQ(editor.output(), std::nullopt);
    EXPECT_GE(notified, 1);
}

TEST_F(ToolViewState, AutoSizeFollowsTheSizingMode) {
    struct Case {
        CanvasSizing sizing;
        std::vector<std::pair<int64_t, int64_t>> sizes;
        int64_t width, height;
    };
    // Among equally large or equally small pictures the first wins, so 800 by 600 and 600 by 800
    // give different results in either order. A side above 4096 shrinks the picture in proportion:
    // 8000 by 2000 is scaled by 0.512 to 4096 by 1024, and for 5000 by 3 the height of 2.46 rounds
    // to 2. Manual sizing keeps the default canvas.
    const std::vector<Case> cases{
        {CanvasSizing::first, {{300, 200}, {800, 600}}, 300, 200},
        {CanvasSizing::largest, {{800, 600}, {600, 800}}, 800, 600},
        {CanvasSizing::largest, {{600, 800}, {800, 600}}, 600, 800},
        {CanvasSizing::largest, {{100, 100}, {800, 600}, {10, 10}}, 800, 600},
        {CanvasSizing::smallest, {{800, 600}, {30, 20}, {20, 30}}, 30, 20},
        {CanvasSizing::first, {{8000, 2000}}, 4096, 1024},
        {CanvasSizing::first, {{5000, 3}}, 4096, 2},
        {CanvasSizing::manual, {{300, 200}}, 640, 360},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(label(c.sizing)) + " " + std::to_string(c.width));
        ToolView fresh(workbench, services);
        // The mode is set before importing, so the size is worked out by the import itself.
        fresh.setSizing(c.sizing);
        std::vector<std::filesystem::path> files;
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            const std::string number = std::to_string(i);
            files.push_back(still("s" + number + ".png", c.sizes[i].first, c.sizes[i].second));
        }
        fresh.importFiles(files);
        settle();
        EXPECT_EQ(fresh.options().width, c.width);
        EXPECT_EQ(fresh.options().height, c.height);
        if (c.sizing != CanvasSizing::manual) {
            // The ratio comes from the final whole numbers: 4096 by 2 gives 2048, not the 1666.7
            // of the 5000 by 3 source.
            EXPECT_DOUBLE_EQ(fresh.ratio(), static_cast<double>(c.width) / static_cast<double>(c.height));
        }
    }
}

TEST_F(ToolViewState, AutoSizeRoundsFractionalSizesHalvesAway) {
    mediafakes::FakeClip fractional;
    fractional.duration = 0.05;
    fractional.natural = {300.5, 200.5};
    import({clip("odd.mp4", fractional)});
    EXPECT_EQ(editor.options().width, 301);
    EXPECT_EQ(editor.options().height, 201);
}

TEST_F(ToolViewState, SizingChangeResizesAndCountsAsChange) {
    frames({"A"});
    // Setting a width by hand switches the sizing to manual.
    editor.setWidth(100);
    ASSERT_EQ(editor.sizing(), CanvasSizing::manual);
    const Uuid before = editor.revision();
    editor.setSizing(CanvasSizing::largest);
    // Leaving manual mode works the size out again from the frame, so the width of 100 is lost.
    EXPECT_EQ(editor.options().width, 64);
    EXPECT_EQ(editor.options().height, 32);
    EXPECT_NE(editor.revision(), before);
}

TEST_F(ToolViewState, BackgroundIsMirroredIntoTheOptions) {
    // Done before the revision is saved, so that the difference below is due to setBackground()
    // alone.
    editor.setTransparent(false);
    const Uuid before = editor.revision();
    editor.setBackground({0.5, 0.5, 0.5});
    EXPECT_EQ(editor.options().background, (RGB{127, 127, 127}));
    EXPECT_NE(editor.revision(), before);

    // A colour sRGB cannot hold keeps the canvas colour but is still a change.
    const Uuid second = editor.revision();
    editor.setBackground({1.5, 0, 0});
    EXPECT_EQ(editor.background(), (SRGBColor{1.5, 0, 0}));
    // The two colours now differ: the editor holds the one that was set, the options the last one
    // that could be converted.
    EXPECT_EQ(editor.options().background, (RGB{127, 127, 127}));
    EXPECT_NE(editor.revision(), second);
}

TEST_F(ToolViewState, FpsIsNotADocumentChange) {
    const Uuid before = editor.revision();
    editor.setFps(25);
    EXPECT_EQ(editor.fps(), 25);
    EXPECT_EQ(editor.revision(), before);
    // A rate of 0 is ignored and the previous one stays.
    editor.setFps(0);
    EXPECT_EQ(editor.fps(), 25);
}

}  // namespace
