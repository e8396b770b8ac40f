// SPDX-License-Identifier: GPL-3.0-or-later
// The "Selected frames", "Timing" and "Loop" cards.
#include "tests/editor/views/SettingsFixture.h"

#include "style/OrviButton.h"

#include <QAccessible>
#include <QSlider>
#include <QSpinBox>

namespace {

// Tests the cards for the selected frames, their timing and the loop. The frame tests start from
// three frames with A and B selected, so C shows whether an edit stays within the selection. Input
// goes through the widgets, and the expected numbers are checked in the editor's frames or options
// and again in the text the widget shows afterwards. The timing and loop tests use the plain
// settings fixture, because they work on options of the whole document.
class SettingsFrames : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        frames({"A", "B", "C"});
        selectOnly({"A", "B"});
    }

    // The values of `member` of frames A, B, C.
    template <typename T>
    std::vector<T> values(T GIFFrame::*member) const {
        std::vector<T> list;
        // Follows the editor's frame order, so the results line up with A, B and C.
        for (const GIFFrame& frame : editor.frames()) {
            list.push_back(frame.*member);
        }
        return list;
    }
};

TEST_F(SettingsFrames, FieldsClampTypedNumbersIntoTheirRanges) {
    struct Case {
        // Member pointers let one loop cover scale, x and y. Since C++17 noexcept is part of the
        // function type, so a getter declared without it would not fit here.
        NumberEditor* (SettingsFramesCard::*editorOf)() const noexcept;
        double GIFFrame::*member;
        QString typed;
        double stored;
        QString shown;
        double unselected;  // frame C keeps its value
    };
    // Numbers out of range land on the nearest bound: scale 5000 becomes 1000, scale 0 becomes 1,
    // and x -20000 becomes -16384.
    const std::vector<Case> cases{
        {&SettingsFramesCard::scale, &GIFFrame::scale, "500", 500, "500", 100},
        {&SettingsFramesCard::scale, &GIFFrame::scale, "5000", 1000, "1000", 100},
        {&SettingsFramesCard::scale, &GIFFrame::scale, "0", 1, "1", 100},
        {&SettingsFramesCard::x, &GIFFrame::x, "-20000", -16384, "-16384", 0},
        {&SettingsFramesCard::y, &GIFFrame::y, " 12,25 ", 12.25, "12.25", 0},
    };
    for (const Case& c : cases) {
        NumberEditor* field = (selectedFrames().*c.editorOf)();
        type(field, c.typed);
        EXPECT_EQ(values(c.member), (std::vector<double>{c.stored, c.stored, c.unselected}))
            << field->label().toStdString() << " " << c.typed.toStdString();
        EXPECT_EQ(field->field()->text(), c.shown);
    }
}

TEST_F(SettingsFrames, FrameSecondsStayWithinTheirRange) {
    type(timing().seconds(), "0");
    // 0 is raised to 0.02 seconds, and 500 below is lowered to 163; C keeps its 1 both times.
    EXPECT_EQ(values(&GIFFrame::duration), (std::vector<double>{0.02, 0.02, 1}));
    EXPECT_EQ(timing().seconds()->field()->text(), "0.02");
    type(timing().seconds(), "500");
    EXPECT_EQ(values(&GIFFrame::duration), (std::vector<double>{163, 163, 1}));
}

TEST_F(SettingsFrames, TheFitPickerShowsMixedAndAppliesAChosenMode) {
    selectOnly({"C"});
    editor.modify([](GIFFrame& frame) { frame.fit = GIFFit::original; });
    // B still has the fit mode while C was set to original, so the selection disagrees and the
    // picker reads "Mixed".
    selectOnly({"B", "C"});
    EXPECT_EQ(selectedFrames().fit()->currentText(), "Mixed");

    pick(selectedFrames().fit(), "Stretch");
    EXPECT_EQ(values(&GIFFrame::fit), (std::vector<GIFFit>{GIFFit::fit, GIFFit::stretch, GIFFit::stretch}));
    EXPECT_EQ(selectedFrames().fit()->currentText(), "Stretch");

    const Uuid revision = editor.revision();
    // "Mixed" is a state, not a mode. Picking it must leave the frames alone and make no new
    // revision.
    pick(selectedFrames().fit(), "Mixed");
    EXPECT_EQ(editor.revision(), revision);
    EXPECT_EQ(values(&GIFFrame::fit), (std::vector<GIFFit>{GIFFit::fit, GIFFit::stretch, GIFFit::stretch}));
}

TEST_F(SettingsFrames, AlignAndApplyToAll) {
    // 64 × 32 frames on their own 64 × 32 canvas, scaled to half: a left edge 16 points out.
    editor.modify([](GIFFrame& frame) { frame.scale = 50; });
    entry(selectedFrames().alignMenu(), "Left")->trigger();
    // At 50 % a frame is 32 wide on the 64 wide canvas, so centred it has (64 - 32) / 2 = 16 free
    // on each side, and aligning left means x = -16.
    EXPECT_EQ(values(&GIFFrame::x), (std::vector<double>{-16, -16, 0}));
    EXPECT_EQ(selectedFrames().x()->field()->text(), "-16");
    entry(selectedFrames().alignMenu(), "Centre")->trigger();
    EXPECT_EQ(values(&GIFFrame::x), (std::vector<double>{0, 0, 0}));

    QTest::mouseClick(selectedFrames().applyToAll(), Qt::LeftButton);
    // C was never selected, so its 50 can only have come from the button.
    EXPECT_EQ(values(&GIFFrame::scale), (std::vector<double>{50, 50, 50}));
}

TEST_F(SettingsFrames, TheAlignMenuIsAsWideAsItsButton) {
    QPushButton* button = selectedFrames().alignMenu();
    ASSERT_GT(button->width(), 100);
    QMenu* menu = button->menu();
    // Sent by hand in place of opening the menu, so that whatever the menu adjusts on showing is
    // done before its width is read.
    emit menu->aboutToShow();
    EXPECT_GE(menu->sizeHint().width(), button->width());
}

using SettingsTiming = SettingsTest;

TEST_F(SettingsTiming, TheFpsPickerSetsTheImportRateWithoutChangingTheDocument) {
    const Uuid revision = editor.revision();
    pick(timing().fps(), "25");
    EXPECT_EQ(editor.fps(), 25);
    EXPECT_EQ(editor.revision(), revision);
}

TEST_F(SettingsTiming, TheSpeedSliderMovesInTwentiethsAndReadsAsASpeed) {
    QSlider* slider = timing().speed();
    // The slider counts in twentieths: 5 is a speed of 0.25, 25 is 1.25 and 80 is 4.
    EXPECT_EQ(slider->minimum(), 5);
    EXPECT_EQ(slider->maximum(), 80);
    slider->setValue(25);
    EXPECT_EQ(editor.options().speed, 1.25);
    EXPECT_EQ(timing().speedText()->text(), "1.25× speed");
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(slider);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Value), "1.25×");
    EXPECT_EQ(accessible->text(QAccessible::Name), "Speed");

    // One key step is one twentieth, so the slider goes from 25 to 26, and 26 / 20 = 1.3.
    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_EQ(editor.options().speed, 1.3);
    QTest::keyClick(slider, Qt::Key_End);
    EXPECT_EQ(editor.options().speed, 4.0);
    EXPECT_EQ(timing().speedText()->text(), "4.00× speed");

    editor.applyPreset("Email");  // 1.1, not on the slider's grid of its own accord
    EXPECT_EQ(slider->value(), 22);
    // The slider moves to 1.1 × 20 = 22, and following the preset must not write a slightly
    // different speed back.
    EXPECT_EQ(editor.options().speed, 1.1);
    EXPECT_EQ(timing().speedText()->text(), "1.10× speed");
}

using SettingsLoop = SettingsTest;

TEST_F(SettingsLoop, RepeatRowsShowOnlyForFixedRepeats) {
    EXPECT_TRUE(loop().stepperRow()->isHidden());
    EXPECT_TRUE(loop().repeats()->isHidden());
    pick(loop().playback(), "Fixed repeats");
    EXPECT_EQ(editor.options().loop, GIFLoop::count);
    EXPECT_FALSE(loop().stepperRow()->isHidden());
    EXPECT_FALSE(loop().repeats()->isHidden());
    EXPECT_EQ(loop().repeats()->field()->text(), "1");
    pick(loop().playback(), "Play once");
    EXPECT_EQ(editor.options().loop, GIFLoop::none);
    EXPECT_TRUE(loop().repeats()->isHidden());
    pick(loop().playback(), "Infinite");
    EXPECT_EQ(editor.options().loop, GIFLoop::infinite);
}

TEST_F(SettingsLoop, RepeatsAreClampedAndTruncated) {
    editor.setLoop(GIFLoop::count);
    // Decimals are cut, not rounded, so 5.9 gives 5; the result is held within 1 to 99. Field and
    // stepper both have to show the stored count.
    const std::vector<std::pair<QString, int64_t>> cases{
        {"0", 1}, {"150", 99}, {"5.9", 5}, {"-3", 1}, {"42", 42}};
    for (const auto& [typed, stored] : cases) {
        type(loop().repeats(), typed);
        EXPECT_EQ(editor.options().count, stored) << typed.toStdString();
        EXPECT_EQ(loop().repeats()->field()->text(), QString::number(stored));
        EXPECT_EQ(loop().stepper()->value(), stored);
    }
}

TEST_F(SettingsLoop, TheStepperStopsAtOneAndNinetyNine) {
    editor.setLoop(GIFLoop::count);
    QSpinBox* stepper = loop().stepper();
    // The count starts at 1, so stepping down has no room and must change nothing.
    stepper->stepDown();
    EXPECT_EQ(editor.options().count, 1);
    stepper->stepUp();
    EXPECT_EQ(editor.options().count, 2);
    EXPECT_EQ(loop().repeats()->field()->text(), "2");
    // Goes straight to the upper bound, so that the next step up is the one that must be refused.
    editor.setCount(99);
    stepper->stepUp();
    EXPECT_EQ(editor.options().count, 99);
    EXPECT_EQ(stepper->value(), 99);
}

}  // namespace
