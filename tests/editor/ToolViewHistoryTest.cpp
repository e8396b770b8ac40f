// SPDX-License-Identifier: GPL-3.0-or-later
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editor/EditHistory.h"
#include "editor/ToolView.h"
#include "tests/editor/EditorFixture.h"
#include "tests/core/ScratchFolder.h"

namespace {

// Three stills of different sizes, A selected, A placed off centre.
class ToolViewHistory : public EditorTest {
protected:
    // Leaves two steps in the history, the import and the edit of A, which the counts in the tests
    // rely on. A gets its own scale, offset and duration because commands such as Fit All to
    // Canvas and Apply to All Frames would change nothing if the three frames were laid out alike.
    void SetUp() override {
        const std::vector<std::filesystem::path> files{still("A.png", 64, 32), still("B.png", 80, 60),
                                                       still("C.png", 40, 40)};
        import(files);
        // Maps the letters to the frames' ids in import order. at() throws if fewer than three
        // frames arrived, so a failed import stops the test here.
        for (size_t i = 0; i < 3; ++i) {
            ids[std::string(1, static_cast<char>('A' + i))] = editor.frames().at(i).id;
        }
        // modify acts on the selected frames, so A has to be the only one selected before the
        // edit.
        selectOnly({"A"});
        editor.modify([](GIFFrame& frame) {
            frame.scale = 150;
            frame.x = 7;
            frame.duration = 0.5;
        });
    }

    // What the estimate waits for: its debounce, then the background encode.
    void estimateNow() {
        timers.advance(std::chrono::milliseconds(450));
        settle();
    }

    // Takes the present document for comparison with sameDocument. The list is positional and must
    // follow the order of DocumentState's members. The last four are left empty, which makes them
    // equal in any two snapshots taken here; the selection is therefore compared separately
    // through selected().
    DocumentState now() const {
        return DocumentState{editor.frames(),
                             editor.options(),
                             editor.sizing(),
                             editor.locked(),
                             editor.ratio(),
                             editor.background(),
                             {},
                             {},
                             {},
                             {}};
    }
};

// One row of the command table. Names may repeat, since a direct command and a drag can record a
// step under the same name, such as Speed or Scale.
struct Command {
    const char* name;  // the step's name: "Undo " + name
    std::function<void()> run;
};

// Each row runs a command, undoes it, redoes it and undoes it once more, so the next row starts
// from the fixture's document again. That last undo leaves a step to redo, which the next command
// has to discard for canRedo to be false.
TEST_F(ToolViewHistory, EveryCommandIsOneNamedStepThatUndoesAndRedoes) {
    // Every command that changes the document, with the name its step carries.
    const std::vector<Command> table{
        {"Delete", [&] { editor.remove(); }},
        {"Duplicate", [&] { editor.duplicate(); }},
        {"Reorder",
         [&] {
             // beginDrag names the frame being moved and reorder the one it is dropped on, so A
             // goes to C's place.
             editor.beginDrag(ids.at("A"));
             editor.reorder(ids.at("C"));
         }},
        {"Move Up", [&] { editor.nudge(ids.at("B"), -1); }},
        {"Move Down", [&] { editor.nudge(ids.at("A"), 1); }},
        {"Canvas Size", [&] { editor.setSizing(CanvasSizing::largest); }},
        {"Width", [&] { editor.setWidth(320); }},
        {"Height", [&] { editor.setHeight(100); }},
        {"Aspect Ratio", [&] { editor.chooseRatio("1:1"); }},
        {"Lock Aspect Ratio", [&] { editor.setLocked(false); }},
        {"Transparent Background", [&] { editor.setTransparent(false); }},
        {"Background",
         [&] {
             editor.setBackground(SRGBColor{0.5, 0.25, 1});
         }},
        {"Speed", [&] { editor.setSpeed(2); }},
        {"Loop", [&] { editor.setLoop(GIFLoop::none); }},
        {"Repeats", [&] { editor.setCount(5); }},
        {"Repeats", [&] { editor.commitRepeats(9.5); }},
        {"Quality", [&] { editor.setQuality(GIFQuality::compact); }},
        {"Dither Colours", [&] { editor.setDither(true); }},
        {"Smaller File", [&] { editor.setSmaller(true); }},
        {"Lossy", [&] { editor.setLossy(40); }},
        {"Preset", [&] { editor.applyPreset("Chat"); }},
        {"Fit All to Canvas", [&] { editor.fitAll(); }},
        {"Apply to All Frames", [&] { editor.applyToAll(); }},
        {"Fit", [&] { editor.chooseFit(GIFFit::fill); }},
        {"Align", [&] { editor.align("Left"); }},
        {"Scale", [&] { editor.field("Scale %", &GIFFrame::scale, 1, 1000, 50); }},
        {"Frame seconds", [&] { editor.field("Frame seconds", &GIFFrame::duration, 0.02, 163, 2); }},
        {"Edit Frames", [&] { editor.modify([](GIFFrame& f) { f.y = 3; }); }},
        {"Move",
         [&] {
             // Two events of one drag. Each carries the whole distance so far, divided by the
             // display scale, so A ends at x = 7 + 10 / 2 = 12 and y = 6 / 2 = 3. The step is
             // recorded by endGesture.
             editor.moveGesture(4, 2, 2);
             editor.moveGesture(10, 6, 2);
             editor.endGesture();
         }},
        {"Scale",
         [&] {
             editor.scaleGesture(ids.at("A"), 3, 10, 10, 1);
             editor.scaleGesture(ids.at("A"), 3, 20, 20, 1);
             editor.endGesture();
         }},
        {"Speed",
         [&] {
             // Between beginChange and endChange the three speeds form one step under the given
             // name; without the pair each would be a step of its own.
             editor.beginChange("Speed");
             editor.setSpeed(1.25);
             editor.setSpeed(1.5);
             editor.setSpeed(2);
             editor.endChange();
         }},
        {"Import", [&] { import({still("D.png")}); }},
    };
    for (const Command& command : table) {
        SCOPED_TRACE(command.name);
        const DocumentState before = now();
        const std::string selection = selected();
        // Rows undo themselves, so this is 2 for each of them, far below the limit at which a new
        // step would push out an old one and the count would stop growing.
        const size_t steps = editor.history().undoCount();
        command.run();
        const DocumentState after = now();
        // A row that changed nothing would make the checks on undo and redo below meaningless.
        ASSERT_FALSE(sameDocument(before, after));
        EXPECT_EQ(editor.history().undoCount(), steps + 1);
        EXPECT_EQ(editor.undoTitle(), std::string("Undo ") + command.name);
        EXPECT_FALSE(editor.canRedo());

        const Uuid changed = editor.revision();
        editor.undo();
        EXPECT_TRUE(sameDocument(now(), before));
        EXPECT_EQ(selected(), selection) << "the selection comes back with the document";
        // Undo does not bring the old revision back or keep the present one; it counts as a change
        // itself.
        EXPECT_NE(editor.revision(), changed);
        EXPECT_EQ(editor.redoTitle(), std::string("Redo ") + command.name);

        editor.redo();
        EXPECT_TRUE(sameDocument(now(), after));
        EXPECT_EQ(editor.undoTitle(), std::string("Undo ") + command.name);
        EXPECT_FALSE(editor.canRedo());

        // Back to the fixture's document for the next row.
        editor.undo();
        selectOnly({"A"});
    }
}

// Three kinds of calls end without a step: values equal to the present ones, input that is
// ignored, and actions that are not part of the document, such as selection, playback and the
// import rate.
TEST_F(ToolViewHistory, WhatChangesNothingRecordsNothing) {
    editor.setTransparent(editor.options().transparent);
    editor.setSizing(editor.sizing());
    editor.setSpeed(std::nan(""));
    // A is already the first frame and cannot move further up.
    editor.nudge(ids["A"], -1);
    editor.beginDrag(ids["A"]);
    editor.reorder(ids["A"]);
    editor.select(ids["B"]);
    editor.playback();
    editor.stop();
    editor.setFps(20);
    // A drag with no distance still goes through the gesture calls, but its end finds nothing to
    // record.
    editor.moveGesture(0, 0, 1);
    editor.endGesture();
    EXPECT_EQ(editor.undoTitle(), "Undo Edit Frames") << "only the fixture's own step";
    EXPECT_EQ(editor.history().undoCount(), 1 + 1) << "the import and the fixture's edit";
}

// While a drag is open the frames move, but the history and the revision stand still. Both are
// updated once by endGesture, or by endChange for a slider.
TEST_F(ToolViewHistory, AGestureIsOneStepAndHoldsUndoUntilItEnds) {
    const DocumentState before = now();
    const Uuid revision = editor.revision();
    for (int i = 1; i <= 20; ++i) {
        editor.moveGesture(i, i, 1);
        EXPECT_FALSE(editor.canUndo()) << "no undo in the middle of a drag";
    }
    EXPECT_EQ(editor.revision(), revision) << "the drag counts as a change once, at its end";
    // Called in the middle of the drag on purpose: it must do nothing, as the offset and the step
    // name checked below show.
    editor.undo();
    editor.endGesture();
    EXPECT_EQ(editor.undoTitle(), "Undo Move");
    // Each event is measured from where the drag began, so the last one alone counts: 7 + 20 = 27.
    // Adding up the twenty events would give 7 + 210 = 217.
    EXPECT_EQ(editor.frames().front().x, 7 + 20);
    editor.undo();
    EXPECT_TRUE(sameDocument(now(), before));

    // A slider's drag: the commands between its press and release.
    editor.beginChange("Lossy");
    for (int64_t lossy = 1; lossy <= 30; ++lossy) {
        editor.setLossy(lossy);
    }
    EXPECT_FALSE(editor.canUndo());
    editor.endChange();
    EXPECT_EQ(editor.undoTitle(), "Undo Lossy");
    editor.undo();
    EXPECT_EQ(editor.options().lossy, 0);
    // A single undo took back all thirty values, so the fixture's own edit is next.
    EXPECT_EQ(editor.undoTitle(), "Undo Edit Frames");
}

TEST_F(ToolViewHistory, KeepsTheNewestHundredStepsAndANewStepForgetsRedo) {
    // With the import and the fixture's edit, 107 steps.
    for (int width = 101; width <= 205; ++width) {
        editor.setWidth(width);
    }
    EXPECT_EQ(editor.history().undoCount(), EditHistory::capacity);
    while (editor.canUndo()) {
        editor.undo();
    }
    // 105 widths and the two fixture steps make 107, and the limit is 100. The import, the edit
    // and the widths 101 to 105 drop out, so the oldest step left is the change from 105 to 106,
    // and undoing it gives 105.
    EXPECT_EQ(editor.options().width, 105) << "the oldest seven steps are gone";
    EXPECT_EQ(editor.history().redoCount(), EditHistory::capacity);

    // One step is redone and 99 stay ahead. The new command then discards those 99, since they no
    // longer follow from the document.
    editor.redo();
    editor.setDither(true);
    EXPECT_FALSE(editor.canRedo());
    // With nothing to redo the title has no step name.
    EXPECT_EQ(editor.redoTitle(), "Redo");
    EXPECT_EQ(editor.undoTitle(), "Undo Dither Colours");
}

// Commands called by another command add no steps of their own. One undo has to take back the
// width, the sizing mode, the speed and the quality together.
TEST_F(ToolViewHistory, ACommandRunByAnotherBelongsToItsStep) {
    // A preset sets the width through setWidth, then its speed and quality.
    editor.applyPreset("Chat");
    EXPECT_EQ(editor.undoTitle(), "Undo Preset");
    editor.undo();
    EXPECT_EQ(editor.options().width, 64) << "the first frame's, as sized before the preset";
    EXPECT_EQ(editor.options().speed, 1.0);
    EXPECT_EQ(editor.sizing(), CanvasSizing::first);
    EXPECT_EQ(editor.undoTitle(), "Undo Edit Frames");
}

// Undo is refused while a job is queued or a sheet is shown, so the document cannot change under
// either. The undo called during the import leaves lossy at 10 and the later Import step intact.
TEST_F(ToolViewHistory, IgnoredWhileAJobRunsOrASheetIsUp) {
    editor.setLossy(10);
    editor.importFiles({still("D.png")});
    ASSERT_TRUE(workbench.busy());
    EXPECT_FALSE(editor.canUndo());
    editor.undo();
    EXPECT_EQ(editor.options().lossy, 10);
    settle();
    EXPECT_EQ(editor.undoTitle(), "Undo Import");

    // A sheet holds the window too, finished or not.
    workbench.report("Some files couldn’t be opened", "D.png: broken");
    EXPECT_FALSE(editor.canUndo());
    workbench.dismissSheet();
    // The first undo takes back the import and the second the lossy value, which returns the
    // document to three frames and 0.
    editor.undo();
    editor.undo();
    EXPECT_EQ(editor.options().lossy, 0);
    EXPECT_EQ(editor.frames().size(), 3U);
}

// Undoing is a change like any other: a new revision, so a new estimate and no output; even undoing
// back to what was saved leaves the document unsaved.
TEST_F(ToolViewHistory, UndoIsAChangeWithANewRevision) {
    ScratchFolder folder;
    // The copy below writes a real file, so its folder is placed inside the scratch folder.
    clipboard.folder = folder / "copies";
    editor.restartEstimate();
    estimateNow();
    ASSERT_TRUE(editor.estimate());
    editor.setDither(true);
    editor.exportGIF(true);
    settle();
    // An open sheet would make the undo below do nothing.
    workbench.dismissSheet();
    // The dither change made the first estimate out of date, so a new one is needed for the saved
    // revision before the test can show that undo drops it.
    estimateNow();
    ASSERT_FALSE(editor.unsaved());
    ASSERT_TRUE(editor.estimate());
    ASSERT_TRUE(editor.output());

    const Uuid saved = editor.revision();
    editor.undo();
    EXPECT_NE(editor.revision(), saved);
    EXPECT_FALSE(editor.estimate());
    EXPECT_FALSE(editor.output());
    EXPECT_TRUE(editor.unsaved());
    estimateNow();
    EXPECT_TRUE(editor.estimate()) << "the estimate follows the new revision";

    editor.redo();
    EXPECT_TRUE(editor.options().dither);
    EXPECT_NE(editor.revision(), saved);
    EXPECT_TRUE(editor.unsaved()) << "back to the saved settings, but as a new change";
    // The redo is a change too and started another wait for an estimate, which is dropped before
    // the test ends.
    editor.cancelEstimate();
}

// The selection travels with the steps: undo brings B and C back selected, and redo returns to the
// empty selection that followed the deletion. Undo also has to stop playback, since the list being
// played is replaced.
TEST_F(ToolViewHistory, AnUndoneDeletionComesBackSelectedAndPlaybackStops) {
    selectOnly({"B", "C"});
    editor.remove();
    EXPECT_EQ(order(), "A");
    editor.playback();
    ASSERT_TRUE(editor.playing());
    editor.undo();
    EXPECT_FALSE(editor.playing());
    EXPECT_EQ(order(), "A B C");
    EXPECT_EQ(selected(), "B C");
    editor.redo();
    EXPECT_EQ(order(), "A");
    EXPECT_EQ(selected(), "");
}

}  // namespace
