// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/app/LaunchArguments.h"

#include "tests/support/ManualPage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

// A new option, or one renamed, fails here until packaging/orvigif.1 describes it too.
TEST(LaunchManual, ListsTheOptionsOfHelpInItsOrderAndSpelling) {
    const std::vector<std::string> help = helpOptions(launchUsage());
    ASSERT_THAT(help, testing::ElementsAre("-h, --help", "--version"));
    EXPECT_EQ(manualOptions(ORVI_MANUAL), help);
}

}  // namespace
