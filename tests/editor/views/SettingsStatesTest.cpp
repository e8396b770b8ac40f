// SPDX-License-Identifier: GPL-3.0-or-later
// What the inspector shows and enables in the editor's main states.
#include "tests/editor/views/SettingsFixture.h"

#include "editor/views/SettingsDragChip.h"
#include "style/OrviButton.h"
#include "tests/core/ScratchFolder.h"

#include <QCheckBox>
#include <QSlider>
#include <QSpinBox>
#include <QWheelEvent>

namespace {

// Drives the settings inspector through gtest cases on top of SettingsTest. A test puts frames and
// a selection into the shared editor, acts through the widgets or through the editor itself, and
// then reads the widgets, the frames, the options or the undo history back. Both directions are
// covered: a change in the editor must show in the cards, and a user's input must reach the
// document. Background work waits until a test calls settle(), so states in the middle of a job
// can be checked.
class SettingsStates : public SettingsTest {
protected:
    // The enabled state of every control whose rule depends on the document.
    struct Enabled {
        bool fitAll;
        bool original;
        // Stands for the whole card, since Qt disables the children of a disabled widget with it.
        bool selectedFrames;
        bool seconds;
        // Covers Copy GIF as well as Save As….
        bool save;
    };

    // Uses EXPECT throughout, so one run lists each control that is wrong. Failures are reported
    // at the lines in here, and the name of the running test tells which state was being checked.
    void expectEnabled(const Enabled& expected) const {
        EXPECT_EQ(canvas().fitAll()->isEnabled(), expected.fitAll);
        EXPECT_EQ(entry(canvas().ratioMenu(), "Original")->isEnabled(), expected.original);
        EXPECT_EQ(selectedFrames().isEnabled(), expected.selectedFrames);
        EXPECT_EQ(timing().seconds()->isEnabled(), expected.seconds);
        EXPECT_EQ(exporting().save()->isEnabled(), expected.save);
        // Compared with the same flag as Save, because the two buttons must be enabled and
        // disabled together.
        EXPECT_EQ(exporting().copy()->isEnabled(), expected.save);
        // Always enabled, whatever the document.
        for (const char* ratio : {"1:1", "16:9", "9:16", "4:3"}) {
            EXPECT_TRUE(entry(canvas().ratioMenu(), ratio)->isEnabled()) << ratio;
        }
        // The casts give the list one element type; without them the range-for could not deduce it
        // from pointers to different widget classes.
        for (const QWidget* always :
             {static_cast<const QWidget*>(canvas().sizing()), static_cast<const QWidget*>(canvas().width()),
              static_cast<const QWidget*>(canvas().lock()), static_cast<const QWidget*>(timing().fps()),
              static_cast<const QWidget*>(timing().speed()), static_cast<const QWidget*>(loop().playback()),
              static_cast<const QWidget*>(exporting().presetsMenu()),
              static_cast<const QWidget*>(exporting().quality())}) {
            // The accessible name is printed because the loop's line number alone would not tell
            // which widget failed.
            EXPECT_TRUE(always->isEnabled()) << always->accessibleName().toStdString();
        }
    }
};

TEST_F(SettingsStates, LaysOutFiveTitledCardsInAFixedWidthColumn) {
    EXPECT_EQ(titles(), QStringList({"Canvas", "Selected frames", "Timing", "Loop", "Export"}));
    EXPECT_EQ(inspector->width(), 284);
    // With the bar shown even when the cards fit, the room left for them does not change as their
    // content grows.
    EXPECT_EQ(inspector->scrollArea()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

TEST_F(SettingsStates, EveryControlCarriesItsTextAndEntries) {
    // The lists are compared in order, so adding, renaming or moving an entry in the inspector
    // needs the same change here.
    EXPECT_EQ(entries(canvas().sizing()), QStringList({"First frame", "Largest", "Smallest", "Manual"}));
    EXPECT_EQ(canvas().sizing()->accessibleName(), "Size");
    EXPECT_EQ(canvas().width()->label(), "Width");
    EXPECT_EQ(canvas().height()->label(), "Height");
    EXPECT_EQ(canvas().lock()->text(), "Lock aspect ratio");
    EXPECT_EQ(canvas().widthMenu()->text(), "Width");
    EXPECT_EQ(entries(canvas().widthMenu()),
              QStringList({"320 px", "480 px", "640 px", "800 px", "1080 px"}));
    EXPECT_EQ(canvas().ratioMenu()->text(), "Ratio");
    EXPECT_EQ(entries(canvas().ratioMenu()), QStringList({"Original", "1:1", "16:9", "9:16", "4:3"}));
    EXPECT_EQ(canvas().transparent()->text(), "Transparent background");
    EXPECT_EQ(canvas().fitAll()->text(), "Fit All to Canvas");
    EXPECT_FALSE(canvas().fitAll()->primary());

    // "Mixed" is an entry of its own, which the box shows when nothing is selected or the selected
    // frames differ.
    EXPECT_EQ(entries(selectedFrames().fit()),
              QStringList({"Mixed", "Fit", "Fill", "Stretch", "Original Size"}));
    EXPECT_EQ(selectedFrames().fit()->accessibleName(), "Fit");
    EXPECT_EQ(selectedFrames().scale()->label(), "Scale %");
    EXPECT_EQ(selectedFrames().x()->label(), "X");
    EXPECT_EQ(selectedFrames().y()->label(), "Y");
    EXPECT_EQ(selectedFrames().alignMenu()->text(), "Align");
    EXPECT_EQ(entries(selectedFrames().alignMenu()),
              QStringList({"Centre", "Left", "Right", "Top", "Bottom"}));
    EXPECT_EQ(selectedFrames().applyToAll()->text(), "Apply to All Frames");

    EXPECT_EQ(timing().seconds()->label(), "Frame seconds");
    EXPECT_EQ(entries(timing().fps()), QStringList({"10", "15", "20", "25"}));
    EXPECT_EQ(timing().fps()->accessibleName(), "Video import fps");
    EXPECT_EQ(timing().fps()->currentText(), "15");
    EXPECT_EQ(timing().speed()->accessibleName(), "Speed");
    EXPECT_EQ(timing().speedText()->text(), "1.00× speed");

    EXPECT_EQ(entries(loop().playback()), QStringList({"Play once", "Fixed repeats", "Infinite"}));
    EXPECT_EQ(loop().playback()->accessibleName(), "Playback");
    EXPECT_EQ(loop().playback()->currentText(), "Infinite");
    EXPECT_EQ(loop().stepper()->accessibleName(), "Additional repeats");
    EXPECT_EQ(loop().repeats()->label(), "Repeats (1–99)");

    EXPECT_EQ(exporting().presetsMenu()->text(), "Presets");
    EXPECT_EQ(entries(exporting().presetsMenu()), QStringList({"Chat", "Email", "Web", "Best Quality"}));
    EXPECT_EQ(entries(exporting().quality()), QStringList({"Compact", "Standard", "High"}));
    EXPECT_EQ(exporting().quality()->currentText(), "Standard");
    EXPECT_EQ(exporting().dither()->text(), "Dither colours");
    EXPECT_EQ(exporting().save()->text(), "Save As…");
    EXPECT_TRUE(exporting().save()->primary());
    EXPECT_EQ(exporting().copy()->text(), "Copy GIF");
    EXPECT_FALSE(exporting().copy()->primary());
    EXPECT_EQ(exporting().chip()->text(), "Drag GIF out");
    EXPECT_EQ(exporting().chip()->accessibleName(), "Drag finished GIF to another app");
}

// The canvas size, speed, loop and export settings belong to the document and not to a frame, so
// they can be set before anything is imported.
TEST_F(SettingsStates, WithoutFramesOnlyTheDocumentWideControlsAreEnabled) {
    expectEnabled(
        {.fitAll = false, .original = false, .selectedFrames = false, .seconds = false, .save = false});
    EXPECT_EQ(canvas().width()->field()->text(), "640");
    EXPECT_EQ(canvas().height()->field()->text(), "360");
    // An empty text with a dash as placeholder means there is no value to show; a 0 or 100 here
    // would look like a real one.
    EXPECT_EQ(selectedFrames().scale()->field()->text(), "");
    EXPECT_EQ(selectedFrames().scale()->field()->placeholderText(), "—");
    EXPECT_EQ(timing().seconds()->field()->placeholderText(), "—");
    EXPECT_EQ(selectedFrames().fit()->currentText(), "Mixed");
    // isHidden() asks for the widget's own hidden flag, so the answer does not depend on whether
    // its parents are on screen.
    EXPECT_TRUE(exporting().estimate()->isHidden());
    EXPECT_TRUE(exporting().warning()->isHidden());
    EXPECT_TRUE(exporting().dragGroup()->isHidden());

    // Pressing what is disabled does nothing.
    QTest::mouseClick(exporting().save(), Qt::LeftButton);
    // Neither a save panel nor a job may come from the click.
    EXPECT_EQ(panels.saveShown, 0);
    EXPECT_FALSE(workbench.busy());
}

TEST_F(SettingsStates, FramesWithNoneSelectedEnableAllButTheSelectionControls) {
    frames({"A", "B"});
    // Takes A out of the selection, which relies on A being the only selected frame after
    // frames().
    editor.select(ids.at("A"), false, true);
    // An ASSERT, because the checks below mean nothing while a frame is still selected.
    ASSERT_FALSE(editor.hasSelection());
    expectEnabled(
        {.fitAll = true, .original = true, .selectedFrames = false, .seconds = false, .save = true});
    EXPECT_EQ(selectedFrames().scale()->field()->placeholderText(), "—");
    // settle() has not been called, so the estimate is still pending and its text says so.
    EXPECT_EQ(exporting().estimate()->text(), "Estimating size…");
    EXPECT_FALSE(exporting().estimate()->isHidden());
}

TEST_F(SettingsStates, OneSelectedFrameShowsItsProperties) {
    frames({"A", "B"});
    editor.select(ids.at("B"));
    // Changes only the selected frame, B. A keeps its defaults, which the second half of the test
    // reads.
    editor.modify([](GIFFrame& frame) {
        frame.fit = GIFFit::fill;
        frame.scale = 125;
        // A negative fraction checks that the field keeps both the sign and the decimals, while
        // whole values such as 3 appear without a decimal point.
        frame.x = -12.5;
        frame.y = 3;
        frame.duration = 0.5;
    });
    expectEnabled({.fitAll = true, .original = true, .selectedFrames = true, .seconds = true, .save = true});
    EXPECT_EQ(selectedFrames().fit()->currentText(), "Fill");
    EXPECT_EQ(selectedFrames().scale()->field()->text(), "125");
    EXPECT_EQ(selectedFrames().x()->field()->text(), "-12.5");
    EXPECT_EQ(selectedFrames().y()->field()->text(), "3");
    EXPECT_EQ(timing().seconds()->field()->text(), "0.5");

    // Selecting another frame must replace what the fields show; values left over from B would
    // appear here as 125 and 0.5.
    editor.select(ids.at("A"));
    EXPECT_EQ(selectedFrames().fit()->currentText(), "Fit");
    EXPECT_EQ(selectedFrames().scale()->field()->text(), "100");
    EXPECT_EQ(timing().seconds()->field()->text(), "1");
}

// What the user does in one go is undone in one go.
TEST_F(SettingsStates, ATypedValueAndASliderDragAreOneStepEach) {
    frames({"A"});
    editor.select(ids.at("A"));
    // Steps are counted from here, so whatever frames() left in the history does not matter.
    const size_t steps = editor.history().undoCount();
    type(selectedFrames().scale(), QStringLiteral("250"));
    // type() has already applied the number, as the mixed selection test relies on, so leaving the
    // field must not record a second step.
    leave();
    EXPECT_EQ(editor.history().undoCount(), steps + 1);
    EXPECT_EQ(editor.undoTitle(), "Undo Scale");

    for (QSlider* slider : {timing().speed(), exporting().lossy()}) {
        const size_t before = editor.history().undoCount();
        // Marks the slider as held, as a mouse press on its handle does, so the value changes that
        // follow belong to one drag.
        slider->setSliderDown(true);
        for (int i = 1; i <= 5; ++i) {
            slider->setValue(slider->value() + 1);
        }
        // The history already holds the Scale step, so false means that undo is blocked during the
        // drag and not that there is nothing to undo.
        EXPECT_FALSE(editor.canUndo()) << "not in the middle of a drag";
        slider->setSliderDown(false);
        // Releasing the slider closes the step: five value changes add one entry, not five.
        EXPECT_EQ(editor.history().undoCount(), before + 1);
    }
    EXPECT_EQ(editor.undoTitle(), "Undo Lossy");
    // Steps come back in reverse order: Lossy, Speed, then Scale. The first undo takes the slider
    // from 5 straight to 0; with a step per change it would stop at 4.
    editor.undo();
    EXPECT_EQ(exporting().lossy()->value(), 0);
    EXPECT_EQ(editor.undoTitle(), "Undo Speed");
    editor.undo();
    EXPECT_EQ(editor.options().speed, 1.0);
    editor.undo();
    EXPECT_EQ(selectedFrames().scale()->field()->text(), "100");
}

TEST_F(SettingsStates, AMixedSelectionShowsMixedAndATypedNumberSetsEveryFrame) {
    frames({"A", "B", "C"});
    // Only C is edited, so A and B stay at scale 100 and "Fit" while C gets 50 and "Stretch".
    selectOnly({"C"});
    editor.modify([](GIFFrame& frame) {
        frame.scale = 50;
        frame.fit = GIFFit::stretch;
    });
    selectOnly({"A", "B", "C"});
    // "Mixed" is only the placeholder; the text stays empty, so the field holds no number that
    // could be taken for a value.
    EXPECT_EQ(selectedFrames().scale()->field()->text(), "");
    EXPECT_EQ(selectedFrames().scale()->field()->placeholderText(), "Mixed");
    EXPECT_EQ(selectedFrames().fit()->currentText(), "Mixed");
    EXPECT_EQ(selectedFrames().x()->field()->text(), "0");  // they agree on x
    // The placeholder is checked even though the text covers it, because it must not say "Mixed"
    // for a property the frames share.
    EXPECT_EQ(selectedFrames().x()->field()->placeholderText(), "—");

    // 80 differs from both 100 and 50, so each of the three frames has to change for the loop
    // below to pass.
    type(selectedFrames().scale(), "80");
    for (const GIFFrame& frame : editor.frames()) {
        EXPECT_EQ(frame.scale, 80);
    }
    EXPECT_EQ(selectedFrames().scale()->field()->text(), "80");
    EXPECT_EQ(selectedFrames().scale()->field()->placeholderText(), "—");
}

TEST_F(SettingsStates, WhileAJobRunsTheControlsStayAsTheyWereAndExportIsNotStartedTwice) {
    frames({"A"});
    // Must outlive settle(), since the job writes its file into this folder.
    ScratchFolder folder;
    panels.save = folder / "Animation.gif";
    // Starts the job, which stays unfinished until settle() runs the waiting work.
    QTest::mouseClick(exporting().save(), Qt::LeftButton);
    ASSERT_TRUE(workbench.busy());
    // The buttons stay enabled during the job, so it is not their state that stops a second
    // export: the presses below arrive and must be ignored.
    expectEnabled({.fitAll = true, .original = true, .selectedFrames = true, .seconds = true, .save = true});
    EXPECT_EQ(exporting().estimate()->text(), "Estimating size…");

    QTest::mouseClick(exporting().save(), Qt::LeftButton);
    QTest::mouseClick(exporting().copy(), Qt::LeftButton);
    EXPECT_EQ(panels.saveShown, 1);
    settle();
    EXPECT_FALSE(workbench.busy());
    // Checked after settle(), so a copy that had merely been queued behind the save would be
    // noticed.
    EXPECT_EQ(clipboard.sets, 0);
}

TEST_F(SettingsStates, EmptyingTheSelectionUnderAFocusedFieldLeavesTheFramesAlone) {
    frames({"A", "B"});
    // The last argument leaves 150 in the focused field without applying it.
    type(selectedFrames().scale(), "150", false);
    editor.select(ids.at("A"), false, true);  // disables the card, and so the focused field, mid-refresh
    // Lets events posted during the refresh run, so a late attempt to apply the 150 would show in
    // the scales below.
    QCoreApplication::processEvents();
    EXPECT_FALSE(selectedFrames().isEnabled());
    EXPECT_EQ(editor.frames().at(0).scale, 100);
    EXPECT_EQ(editor.frames().at(1).scale, 100);
    // The typed text is dropped too, and the field looks as it does without a selection.
    EXPECT_EQ(selectedFrames().scale()->field()->text(), "");
    EXPECT_EQ(selectedFrames().scale()->field()->placeholderText(), "—");
}

TEST_F(SettingsStates, AWheelOverAnUnfocusedControlScrollsTheColumnInsteadOfChangingIt) {
    // An angle of -120 is one notch of an ordinary wheel, turned towards the user. The same event
    // is sent three times.
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(exporting().quality(), &wheel);
    QApplication::sendEvent(timing().speed(), &wheel);
    EXPECT_EQ(editor.options().quality, GIFQuality::standard);
    EXPECT_EQ(editor.options().speed, 1.0);

    // Focus is the only difference from the call above, so it alone decides whether the wheel
    // changes the speed.
    timing().speed()->setFocus();
    QApplication::sendEvent(timing().speed(), &wheel);
    // Asks only that the speed moved, so the test does not depend on the slider's step or
    // direction.
    EXPECT_NE(editor.options().speed, 1.0);
}

}  // namespace
