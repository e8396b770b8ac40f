// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "platform/images/DecodeLimits.h"

namespace {

// Checks the size arithmetic for images at its boundaries: which declared sizes may be decoded,
// and what size a picture gets under a maximum. A side may reach 16384 and the area 8192 × 8192
// pixels, which equals 16384 × 4096; one more row, 16384 × 4097, is refused although both sides
// are allowed.
TEST(DecodeLimits, AcceptOnlyPositiveSizesWithinTheCaps) {
    EXPECT_TRUE(withinDecodeLimits({1, 1}));
    EXPECT_TRUE(withinDecodeLimits({16384, 4096}));
    EXPECT_TRUE(withinDecodeLimits({8192, 8192}));
    EXPECT_FALSE(withinDecodeLimits({16385, 1}));
    EXPECT_FALSE(withinDecodeLimits({1, 16385}));
    EXPECT_FALSE(withinDecodeLimits({16384, 4097}));
    EXPECT_FALSE(withinDecodeLimits({0, 10}));
    EXPECT_FALSE(withinDecodeLimits({10, -1}));
    // The product of these sides does not fit in 64 bits, so the answer must not depend on an
    // overflowed area.
    EXPECT_FALSE(withinDecodeLimits({INT64_MAX, INT64_MAX}));
}

struct Fit {
    PixelSize size;
    int64_t maximum;
    PixelSize expected;
};

class FittedSize : public testing::TestWithParam<Fit> {};

TEST_P(FittedSize, PutsTheLongerSideAtTheMaximum) {
    EXPECT_EQ(fittedSize(GetParam().size, GetParam().maximum), GetParam().expected);
}

// Sizes already within the maximum stay as they are. The shorter side is rounded, 3 × 400 / 401 =
// 2.99 giving 3, and is held at one pixel where 10000 × 1 would leave 0.04.
INSTANTIATE_TEST_SUITE_P(, FittedSize,
                         testing::Values(Fit{{4000, 3000}, 400, {400, 300}},
                                         Fit{{3000, 4000}, 400, {300, 400}}, Fit{{40, 24}, 400, {40, 24}},
                                         Fit{{400, 400}, 400, {400, 400}}, Fit{{401, 3}, 400, {400, 3}},
                                         Fit{{10000, 1}, 400, {400, 1}}, Fit{{999, 1000}, 1, {1, 1}},
                                         Fit{{1001, 1000}, 500, {500, 500}}),
                         [](const testing::TestParamInfo<Fit>& row) {
                             // Builds names such as 4000x3000To400; they must be unique within the
                             // suite and hold only letters, digits and underscores.
                             const Fit& fit = row.param;
                             return std::to_string(fit.size.width) + "x" + std::to_string(fit.size.height) +
                                    "To" + std::to_string(fit.maximum);
                         });

}  // namespace
