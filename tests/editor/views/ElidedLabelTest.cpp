// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/views/ElidedLabel.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

namespace {

// Checks that a label too narrow for its text shows a shortened form with both ends kept, while
// text() still returns the full string.
TEST(ElidedLabel, ALongNameGivesWayInTheMiddleWithAnEllipsisAndStaysWhole) {
    ElidedLabel label;
    const QString name = QStringLiteral("Animation of the whole summer holiday at the lake 12.gif");
    label.setText(name);
    // Widths are measured in the label's own font, so half the full width forces shortening
    // whatever font is installed.
    label.resize(label.fontMetrics().horizontalAdvance(name) / 2, 20);
    const QString shown = label.shownText();
    EXPECT_TRUE(shown.contains(QStringLiteral("…"))) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Anim")));
    EXPECT_TRUE(shown.endsWith(QStringLiteral(".gif")));
    EXPECT_LE(label.fontMetrics().horizontalAdvance(shown), label.width());
    EXPECT_EQ(label.text(), name);

    label.resize(label.fontMetrics().horizontalAdvance(name) + 10, 20);
    EXPECT_EQ(label.shownText(), name);
    EXPECT_EQ(label.sizePolicy().horizontalPolicy(), QSizePolicy::Ignored) << "never widens its column";
}

}  // namespace
