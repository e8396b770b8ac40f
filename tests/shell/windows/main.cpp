// SPDX-License-Identifier: GPL-3.0-or-later
// The windows need a widget application; tests run it offscreen unless the caller chose a platform, with
// Qt's test locations so that nothing is written into the user's settings.
#include "style/OrviStyle.h"

#include <QApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QStandardPaths::setTestModeEnabled(true);
    QApplication application(argc, argv);
    OrviStyle::applyDarkScheme(application);
    return RUN_ALL_TESTS();
}
