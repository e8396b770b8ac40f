// SPDX-License-Identifier: GPL-3.0-or-later
#include "style/OrviButton.h"

#include "style/OrviCard.h"
#include "style/OrviStyle.h"
#include "tests/style/RenderAlone.h"

#include <QGraphicsDropShadowEffect>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Checks the button's colour and opacity rules as plain static calls, then builds real widgets to
// see that font, size, shadow effect and painted pixels follow them. The pixel checks go through
// renderAlone, whose clear image means that the alpha read back comes from the widgets alone. The
// card wrapper is tested in the same way, first by its layout numbers and then by rendered alpha.
TEST(OrviButtonTest, OpacityDisabledWinsOverPressed) {
    struct Case {
        bool enabled, pressed;
        double opacity;
    };
    for (const Case& c : {Case{true, false, 1.0}, Case{true, true, 0.76}, Case{false, false, 0.42},
                          Case{false, true, 0.42}}) {
        EXPECT_DOUBLE_EQ(OrviButton::opacity(c.enabled, c.pressed), c.opacity)
            << "enabled " << c.enabled << " pressed " << c.pressed;
    }
}

TEST(OrviButtonTest, OnlyAnEnabledPrimaryButtonGlows) {
    const QColor glow = OrviButton::shadowColor(true, true);
    // rgb() reports every colour as opaque, so this compares the hue only and leaves the
    // translucency to the next check.
    EXPECT_EQ(glow.rgb(), OrviStyle::glow().rgb());
    // The tolerance covers 8-bit alpha: 0.24 × 255 is 61.2, and 61 / 255 reads back as 0.239.
    EXPECT_NEAR(glow.alphaF(), 0.24, 0.005);
    EXPECT_EQ(OrviButton::shadowColor(true, false).alpha(), 0);
    EXPECT_EQ(OrviButton::shadowColor(false, true).alpha(), 0);
    EXPECT_EQ(OrviButton::labelColor(true), OrviStyle::ink());
    EXPECT_EQ(OrviButton::labelColor(false), QColor(Qt::white));
    EXPECT_NEAR(OrviButton::outlineColor(true).alphaF(), 0.2, 0.005);
    EXPECT_EQ(OrviButton::outlineColor(false), OrviStyle::border());
}

TEST(OrviButtonTest, FontAndSizeFollowTheStyle) {
    OrviButton button("Save As…", true);
    EXPECT_TRUE(button.primary());
    EXPECT_EQ(button.font().pixelSize(), 12);
    EXPECT_EQ(button.font().weight(), QFont::DemiBold);
    const QSize hint = button.sizeHint();
    EXPECT_GE(hint.height(), 32);
    // The padding is pinned at 30 pixels beyond the text, with up to 3 more allowed for rounding.
    EXPECT_GE(hint.width(), button.fontMetrics().horizontalAdvance("Save As…") + 30);
    EXPECT_LE(hint.width(), button.fontMetrics().horizontalAdvance("Save As…") + 33);
    EXPECT_GE(button.minimumHeight(), 32);
}

TEST(OrviButtonTest, ShadowFollowsEnabledStateEvenThroughTheParent) {
    QWidget parent;
    auto* button = new OrviButton("Open", true, &parent);
    auto* effect = qobject_cast<QGraphicsDropShadowEffect*>(button->graphicsEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_TRUE(effect->isEnabled());
    EXPECT_DOUBLE_EQ(effect->blurRadius(), 10);
    EXPECT_EQ(effect->offset(), QPointF(0, 3));

    // The button itself is never told: Qt passes the parent's state down, and the effect must
    // follow that inherited change.
    parent.setEnabled(false);
    EXPECT_FALSE(effect->isEnabled());
    parent.setEnabled(true);
    EXPECT_TRUE(effect->isEnabled());
    button->setPrimary(false);
    EXPECT_FALSE(effect->isEnabled());
}

// The body is opaque, so its alpha in the middle is the whole-button opacity (plus any glow under it).
// The button's own effect is applied where its parent draws it, so the parent is rendered.
int middleAlpha(OrviButton& button) {
    const QImage image = renderAlone(*button.parentWidget());
    // The image is in the parent's coordinates, hence the offset. Two pixels below the top edge is
    // clear of the label: a 120 wide button at (20, 10) is sampled at (80, 12).
    const QPoint middle = button.geometry().topLeft() + QPoint(button.width() / 2, 2);
    return qAlpha(image.pixel(middle));
}

TEST(OrviButtonTest, RendersPressedAndDisabledAtTheirOpacity) {
    QWidget window;
    // Declared after the window so that it is destroyed first; otherwise the window would delete a
    // child that lives on the stack.
    OrviButton button("Play", true, &window);
    window.resize(160, 60);
    button.setGeometry(20, 10, 120, 32);
    window.show();
    EXPECT_EQ(middleAlpha(button), 255);
    button.setDown(true);
    // 0.76 × 255 is 193.8, and the glow may add a few levels, so a range is checked.
    EXPECT_GE(middleAlpha(button), 193);
    EXPECT_LE(middleAlpha(button), 200);
    button.setEnabled(false);
    EXPECT_NEAR(middleAlpha(button), 0.42 * 255, 3);
    EXPECT_FALSE(button.graphicsEffect()->isEnabled());
}

TEST(OrviButtonTest, ClickCallsItsSlot) {
    OrviButton button("Done", true);
    QSignalSpy clicked(&button, &QPushButton::clicked);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
}

TEST(OrviCardTest, WrapsContentWithPadding) {
    auto* content = new QLabel("Canvas");
    std::unique_ptr<OrviCard> card(orviCard(content, 11));
    EXPECT_EQ(content->parentWidget(), card.get());
    EXPECT_EQ(card->padding(), 11);
    EXPECT_EQ(card->column()->contentsMargins(), QMargins(11, 11, 11, 11));
    card->resize(200, 80);
    // Showing the card makes its layout run, without which the label's geometry would not be set
    // yet.
    card->show();
    EXPECT_EQ(content->geometry().topLeft(), QPoint(11, 11));

    // Rounded corners stay clear; the middle is painted.
    const QImage image = renderAlone(*card);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(100, 2)), 255);
}

}  // namespace
