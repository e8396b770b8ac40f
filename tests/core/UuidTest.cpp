// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Uuid.h"

#include "tests/core/UuidForm.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

TEST(Uuid, TextIsThirtySixUpperCaseHexDigitsOfAVersionFourUuid) {
    // A variant digit left to chance would still land on 8, 9, A or B in 4 of 16 cases, so one id
    // proves little.
    for (int i = 0; i < 200; ++i) {
        std::string text = Uuid::make().text();
        ASSERT_TRUE(isVersion4UuidText(text)) << text;
    }
}

TEST(Uuid, FormCheckRejectsNearMisses) {
    // Only the first is well formed. The others each break one rule: lower case, version digit 1,
    // variant digit C, no hyphens, and one digit short at 35 characters.
    for (const char* text : {"3F2504E0-4F89-41D3-9A0C-0305E82C3301", "3f2504e0-4f89-41d3-9a0c-0305e82c3301",
                             "3F2504E0-4F89-11D3-9A0C-0305E82C3301", "3F2504E0-4F89-41D3-CA0C-0305E82C3301",
                             "3F2504E04F8941D39A0C0305E82C3301", "3F2504E0-4F89-41D3-9A0C-0305E82C330"}) {
        EXPECT_EQ(isVersion4UuidText(text), text == std::string_view("3F2504E0-4F89-41D3-9A0C-0305E82C3301"))
            << text;
    }
}

TEST(Uuid, NilIsAllZeros) {
    EXPECT_EQ(Uuid().text(), "00000000-0000-0000-0000-000000000000");
    EXPECT_NE(Uuid::make(), Uuid());
}

TEST(Uuid, ThreadsMakingIdsAtOnceNeverRepeatOne) {
    constexpr int kThreads = 4;
    constexpr int kEach = 2000;
    // Sized before the threads start, so each thread appends to its own inner vector without a
    // lock.
    std::vector<std::vector<Uuid>> made(kThreads);
    {
        // Each jthread joins when destroyed, so leaving this block waits for the threads before
        // `made` is read.
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&made, t] {
                for (int i = 0; i < kEach; ++i) {
                    made[t].push_back(Uuid::make());
                }
            });
        }
    }
    std::set<Uuid> distinct;
    for (const auto& ids : made) {
        distinct.insert(ids.begin(), ids.end());
    }
    EXPECT_EQ(distinct.size(), size_t{kThreads * kEach});
}
