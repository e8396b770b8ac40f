// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/CliArguments.h"

#include "tests/support/ManualPage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

// A new option, or one renamed, fails here until packaging/orvigif-cli.1 describes it too.
TEST(CliManual, ListsTheOptionsOfHelpInItsOrderAndSpelling) {
    const std::vector<std::string> help = helpOptions(usageText());
    ASSERT_THAT(help, testing::IsSupersetOf({"-o, --output PATH", "--smaller", "--lossy N", "-h, --help"}));
    EXPECT_EQ(manualOptions(ORVI_MANUAL), help);
}

}  // namespace
