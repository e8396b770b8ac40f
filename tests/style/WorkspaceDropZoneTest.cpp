// SPDX-License-Identifier: GPL-3.0-or-later
#include "style/WorkspaceDropZone.h"

#include "editor/ToolView.h"
#include "style/OrviButton.h"
#include "tests/style/RenderAlone.h"

#include <QAccessible>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Builds the drop zone as a real widget and checks its texts, the order and centring of its
// column, and the pixels of its outline. Geometry is read only after the zone has been sized and
// shown, so that its layout has run. The action passed to the constructor must run once per click
// on the open button, and an empty action is accepted.
TEST(WorkspaceDropZoneTest, ShowsLogoTextsAndAnOpenButtonThatCallsTheAction) {
    int opened = 0;
    WorkspaceDropZone zone("Drop images or video here", "Mix still images with video clips up to 30 seconds.",
                           [&] { ++opened; });
    zone.resize(700, 500);
    zone.show();

    EXPECT_EQ(zone.titleLabel()->text(), "Drop images or video here");
    EXPECT_EQ(zone.titleLabel()->font().pixelSize(), 23);
    EXPECT_TRUE(zone.titleLabel()->font().bold());
    EXPECT_EQ(zone.detailLabel()->text(), "Mix still images with video clips up to 30 seconds.");

    QAccessibleInterface* heading = QAccessible::queryAccessibleInterface(zone.titleLabel());
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->role(), QAccessible::Heading);
    EXPECT_EQ(heading->text(QAccessible::Name), "Drop images or video here");

    OrviButton* open = zone.openButton();
    EXPECT_EQ(open->text().toStdString(), ToolView::openTitle);
    EXPECT_TRUE(open->primary());
    EXPECT_TRUE(open->isEnabled());
    QTest::mouseClick(open, Qt::LeftButton);
    EXPECT_EQ(opened, 1);

    // The logo sits above the title, a 70-point square with no accessible name.
    const auto labels = zone.findChildren<QLabel*>();
    // The logo is found as the first label with a pixmap, since a text label returns a null one.
    const auto logo =
        std::find_if(labels.begin(), labels.end(), [](QLabel* l) { return !l->pixmap().isNull(); });
    ASSERT_NE(logo, labels.end());
    EXPECT_EQ((*logo)->size(), QSize(70, 70));
    EXPECT_TRUE((*logo)->accessibleName().isEmpty());
    // bottom() is the last row inside a rectangle, so a strict comparison means the two do not
    // overlap.
    EXPECT_LT((*logo)->geometry().bottom(), zone.titleLabel()->geometry().top());
    EXPECT_LT(zone.detailLabel()->geometry().bottom(), open->geometry().top());
}

TEST(WorkspaceDropZoneTest, ColumnIsCentredInTheArea) {
    WorkspaceDropZone zone("Title", "Detail", {});
    zone.resize(800, 600);
    zone.show();
    const QRect button = zone.openButton()->geometry();
    // Half of 800 is 400; the slack allows for integer rounding of the centre.
    EXPECT_NEAR(button.center().x(), 400, 2);
    const int top = zone.titleLabel()->geometry().top();
    // The column must keep about 100 of the 600 pixels free at both ends; its exact height depends
    // on the font.
    EXPECT_GT(top, 100);
    EXPECT_LT(button.bottom(), 500);
    QTest::mouseClick(zone.openButton(), Qt::LeftButton);  // no action: nothing happens
}

TEST(WorkspaceDropZoneTest, DrawsTheDashedOutlineAndGlow) {
    WorkspaceDropZone zone("Title", "Detail", {});
    zone.resize(600, 400);
    const QImage image = renderAlone(zone);
    // Somewhere along the left edge a dash is drawn and a gap is not.
    int drawn = 0;
    // These 320 rows stay 40 pixels away from both corners. A solid line would count 320 and a
    // missing one 0, so the bounds below accept only a broken line.
    for (int y = 40; y < 360; ++y) {
        drawn += qAlpha(image.pixel(0, y)) > 0 ? 1 : 0;
    }
    EXPECT_GT(drawn, 100);
    EXPECT_LT(drawn, 260);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);  // the rounded corner
}

}  // namespace
