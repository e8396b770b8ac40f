// SPDX-License-Identifier: GPL-3.0-or-later
// The "Canvas" card: sizing, width and height, lock, presets, transparency, the colour well, Fit All.
#include "tests/editor/views/SettingsFixture.h"

#include "editor/views/SettingsColorWell.h"
#include "style/OrviButton.h"

#include <QCheckBox>
#include <QColorDialog>

namespace {

using SettingsCanvas = SettingsTest;

// Drives the Canvas card in both directions: pickers, fields, menus and clicks must reach the
// editor's options, and changes made on the editor must show in the card's widgets. Where a test
// adds frames first, the canvas takes the 64 × 32 size of frame A, from which the expected ratio
// and heights follow. The colour tests go through the well's dialog, accepted or rejected, and
// compare the stored 8-bit background.
TEST_F(SettingsCanvas, TheSizePickerFollowsAndSetsTheSizingMode) {
    frames({"A"});
    pick(canvas().sizing(), "Manual");
    EXPECT_EQ(editor.sizing(), CanvasSizing::manual);
    editor.setSizing(CanvasSizing::largest);
    EXPECT_EQ(canvas().sizing()->currentText(), "Largest");
}

TEST_F(SettingsCanvas, TypedWidthAndHeightKeepTheLockedRatio) {
    frames({"A"});  // 64 × 32: ratio 2
    ASSERT_EQ(canvas().width()->field()->text(), "64");
    ASSERT_EQ(canvas().height()->field()->text(), "32");

    // With the ratio locked at 2 the height follows as 200 / 2 = 100, and typing a size also
    // switches the sizing to manual.
    type(canvas().width(), "200");
    EXPECT_EQ(editor.options().width, 200);
    EXPECT_EQ(editor.options().height, 100);
    EXPECT_EQ(editor.sizing(), CanvasSizing::manual);
    EXPECT_EQ(canvas().sizing()->currentText(), "Manual");
    EXPECT_EQ(canvas().height()->field()->text(), "100");

    // The comma reads as a decimal point. The options hold whole pixels, so 50.4 is stored as 50
    // and the width becomes 100.
    type(canvas().height(), "50,4");
    EXPECT_EQ(editor.options().height, 50);
    EXPECT_EQ(editor.options().width, 100);

    type(canvas().width(), "9999");  // clamped by the command; the field then shows what it stored
    EXPECT_EQ(editor.options().width, 4096);
    EXPECT_EQ(canvas().width()->field()->text(), "4096");
}

TEST_F(SettingsCanvas, TheLockToggleTakesTheCurrentRatio) {
    QTest::mouseClick(canvas().lock(), Qt::LeftButton);
    EXPECT_FALSE(editor.locked());
    // Unlocked, the width changes alone and the height is 360, so locking again must take 300 /
    // 360 as the new ratio.
    type(canvas().width(), "300");
    EXPECT_EQ(editor.options().height, 360);
    QTest::mouseClick(canvas().lock(), Qt::LeftButton);
    EXPECT_TRUE(editor.locked());
    EXPECT_DOUBLE_EQ(editor.ratio(), 300.0 / 360.0);
    editor.setLocked(false);
    EXPECT_FALSE(canvas().lock()->isChecked());
}

TEST_F(SettingsCanvas, WidthAndRatioMenus) {
    frames({"A"});  // 64 × 32
    entry(canvas().widthMenu(), "800 px")->trigger();
    EXPECT_EQ(editor.options().width, 800);
    EXPECT_EQ(editor.options().height, 400);

    // The width stays 800 and the height is the width divided by the ratio, rounded: for 9:16 that
    // is 800 × 16 / 9 = 1422.2, so 1422. "Original" comes last, so it has to bring back the
    // frame's own ratio after others were set.
    const std::vector<std::pair<QString, int64_t>> heights{
        {"1:1", 800}, {"16:9", 450}, {"9:16", 1422}, {"4:3", 600}, {"Original", 400}};
    for (const auto& [ratio, height] : heights) {
        entry(canvas().ratioMenu(), ratio)->trigger();
        EXPECT_EQ(editor.options().width, 800) << ratio.toStdString();
        EXPECT_EQ(editor.options().height, height) << ratio.toStdString();
        EXPECT_EQ(canvas().height()->field()->text(), QString::number(height));
    }
}

TEST_F(SettingsCanvas, TransparencyHidesTheBackgroundWellAndKeepsItsColour) {
    // The clicks below only toggle, so the starting state has to be known.
    ASSERT_TRUE(editor.options().transparent);
    EXPECT_TRUE(canvas().backgroundRow()->isHidden());

    QTest::mouseClick(canvas().transparent(), Qt::LeftButton);
    EXPECT_FALSE(editor.options().transparent);
    EXPECT_FALSE(canvas().backgroundRow()->isHidden());
    EXPECT_EQ(canvas().well()->accessibleName(), "Background");

    const SRGBColor red{1, 0, 0};
    editor.setBackground(red);
    EXPECT_EQ(canvas().well()->colour(), red);
    // Hiding the row and showing it again must leave the red in place.
    QTest::mouseClick(canvas().transparent(), Qt::LeftButton);
    EXPECT_TRUE(canvas().backgroundRow()->isHidden());
    QTest::mouseClick(canvas().transparent(), Qt::LeftButton);
    EXPECT_FALSE(canvas().backgroundRow()->isHidden());
    EXPECT_EQ(canvas().well()->colour(), red);
}

TEST_F(SettingsCanvas, TheColourWellWritesTheBackgroundByTruncatingEachComponent) {
    struct Case {
        QColor picked;
        RGB stored;
    };
    const std::vector<Case> cases{
        {QColor(128, 64, 255), {128, 64, 255}},  // every 8-bit choice comes back exactly
        {QColor(1, 254, 0), {1, 254, 0}},
    };
    editor.setTransparent(false);
    for (const Case& c : cases) {
        canvas().well()->choose();
        QColorDialog* dialog = canvas().well()->dialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_FALSE(dialog->testOption(QColorDialog::ShowAlphaChannel));
        // Sets the colour as a user would in the dialog; accept() then hands it to the well.
        dialog->setCurrentColor(c.picked);
        dialog->accept();
        EXPECT_EQ(editor.options().background, c.stored) << c.picked.name().toStdString();
        EXPECT_EQ(canvas().well()->colour(), editor.background());
        QCoreApplication::processEvents();
    }

    // The dialog itself picks in 8 bits; a finer colour keeps its precision up to the editor's rule.
    editor.setBackground(SettingsColorWell::srgb(QColor::fromRgbF(0.5F, 0.25F, 1.0F)));
    // 0.5 × 255 = 127.5 and 0.25 × 255 = 63.75 are cut to 127 and 63, where rounding would give
    // 128 and 64.
    EXPECT_EQ(editor.options().background, (RGB{127, 63, 255}));
}

TEST_F(SettingsCanvas, CancellingTheColourDialogChangesNothing) {
    editor.setTransparent(false);
    // Read after setTransparent, so that only the dialog could still change it.
    const Uuid revision = editor.revision();
    canvas().well()->choose();
    QColorDialog* dialog = canvas().well()->dialog();
    ASSERT_NE(dialog, nullptr);
    // Choosing a colour before rejecting matters: a well that wrote while the user was still
    // choosing would fail here.
    dialog->setCurrentColor(Qt::green);
    dialog->reject();
    EXPECT_EQ(editor.revision(), revision);
    EXPECT_EQ(editor.options().background, RGB::black);
}

TEST_F(SettingsCanvas, FitAllPutsEveryFrameBack) {
    frames({"A", "B"});
    selectOnly({"A", "B"});
    editor.modify([](GIFFrame& frame) {
        frame.scale = 300;
        frame.x = 5;
        frame.fit = GIFFit::fill;
    });
    // Both frames were modified while selected; with only A selected now, the button still has to
    // reset B.
    editor.select(ids.at("A"));
    QTest::mouseClick(canvas().fitAll(), Qt::LeftButton);
    for (const GIFFrame& frame : editor.frames()) {
        EXPECT_EQ(frame.scale, 100);
        EXPECT_EQ(frame.x, 0);
        EXPECT_EQ(frame.fit, GIFFit::fit);
    }
}

}  // namespace
