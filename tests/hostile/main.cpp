// SPDX-License-Identifier: GPL-3.0-or-later
#include <QCoreApplication>

#include <gtest/gtest.h>

// Like the program, the tests decode on worker threads with an application object alive: without one,
// Qt's image plugins belong to whichever short-lived thread loaded them first, and their teardown at exit
// reads that thread's freed data.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
