// SPDX-License-Identifier: GPL-3.0-or-later
#include "encoder/Color.h"

#include <gtest/gtest.h>

#include <unordered_set>

#include "encoder/GIFRaster.h"

namespace {

// Checks the colour arithmetic of the encoder: the 15-bit bucket of a colour, sums of samples and
// their average, equality with hashing, and reading a colour from raster bytes.
TEST(ColorTest, BucketKeepsTopFiveBitsRedHighest) {
    struct Case {
        RGB colour;
        int bucket;
    };
    // Each component loses its low three bits: 7 becomes 0, 8 becomes 1, and 100, 101 and 103 all
    // become 12. Red is shifted by 10 and green by 5, so {8, 0, 0} gives 1024.
    const Case cases[] = {
        {{255, 255, 255}, 32767}, {{8, 0, 0}, 1024}, {{7, 7, 7}, 0},
        {{0, 8, 0}, 32},          {{0, 0, 8}, 1},    {{100, 101, 103}, (12 << 10) | (12 << 5) | 12},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.colour.bucket(), c.bucket) << c.colour.r << "," << c.colour.g << "," << c.colour.b;
        EXPECT_EQ(bucketOf(static_cast<uint8_t>(c.colour.r), static_cast<uint8_t>(c.colour.g),
                           static_cast<uint8_t>(c.colour.b)),
                  c.bucket);
    }
}

TEST(ColorTest, SampleAddsMergesAndAveragesWithTruncation) {
    ColorSample sample;
    EXPECT_EQ(sample, (ColorSample{0, 0, 0, 0}));
    sample.add({10, 20, 30});
    sample.add({11, 21, 31});
    EXPECT_EQ(sample, (ColorSample{2, 21, 41, 61}));
    // The red sum 21 over 2 samples is 10.5, which is cut to 10.
    EXPECT_EQ(sample.color(), (RGB{10, 20, 30}));

    sample.merge({1, 10, 20, 30});
    EXPECT_EQ(sample, (ColorSample{3, 31, 61, 91}));
    EXPECT_EQ(sample.color(), (RGB{10, 20, 30}));
}

TEST(ColorTest, SampleSumsOfAWholeLargeCanvasDoNotOverflow) {
    ColorSample sample;
    const int64_t pixels = 4096 * 4096;
    // Each sum is 4278190080, already beyond a signed 32-bit integer.
    sample.merge({pixels, 255 * pixels, 255 * pixels, 255 * pixels});
    // Merging a sample with itself must double count and sums alike, or the average would no
    // longer be 255.
    sample.merge(sample);
    EXPECT_EQ(sample.color(), (RGB{255, 255, 255}));
}

TEST(ColorTest, EqualityAndHashFollowAllThreeComponents) {
    EXPECT_EQ(RGB::black, (RGB{0, 0, 0}));
    EXPECT_NE((RGB{1, 2, 3}), (RGB{3, 2, 1}));
    std::unordered_set<RGB> set{{1, 2, 3}, {3, 2, 1}, {1, 2, 3}};
    EXPECT_EQ(set.size(), 2u);
}

TEST(ColorTest, RasterColorIgnoresAlpha) {
    const GIFRaster raster{2, 1, {12, 34, 56, 0, 1, 2, 3, 255}};
    EXPECT_EQ(raster.color(0), (RGB{12, 34, 56}));
    EXPECT_EQ(raster.color(1), (RGB{1, 2, 3}));
}

}  // namespace
