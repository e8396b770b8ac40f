// SPDX-License-Identifier: GPL-3.0-or-later
// The adapters run on a Qt event loop: one application object for the whole executable.
#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
