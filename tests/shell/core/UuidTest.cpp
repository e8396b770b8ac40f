/*
 * Checks the written form of new ids, the all-zero text of a default one, and that ids made on
 * several threads at once differ.
 */
#include "shell/core/Uuid.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <thread>
#include <vector>

TEST(Uuid, TextIsThirtySixUpperCaseHexDigitsOfAVersionFourUuid) {
    const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    for (int i = 0; i < 200; ++i) {
        std::string text = Uuid::make().text();
        ASSERT_TRUE(std::regex_match(text, form)) << text;
    }
}

TEST(Uuid, NilIsAllZeros) {
    EXPECT_EQ(Uuid().text(), "00000000-0000-0000-0000-000000000000");
    EXPECT_NE(Uuid::make(), Uuid());
}

TEST(Uuid, ThreadsMakingIdsAtOnceNeverRepeatOne) {
    constexpr int kThreads = 4;
    constexpr int kEach = 2000;
    std::vector<std::vector<Uuid>> made(kThreads);
    {
        // The inner scope joins the threads when this vector is destroyed, so `made` is complete
        // before it is read below.
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&made, t] {
                for (int i = 0; i < kEach; ++i) {
                    // Each thread appends to its own vector, so no lock is needed.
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
