// SPDX-License-Identifier: GPL-3.0-or-later
#include "encoder/Histogram.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>
#include <vector>

#include "encoder/GIFRaster.h"

namespace {

using Entries = std::vector<std::pair<int, ColorSample>>;

TEST(HistogramTest, AddsIntoBucketsAndListsThemInAscendingKeyOrder) {
    Histogram histogram;
    EXPECT_TRUE(histogram.empty());
    histogram.add({255, 255, 255});
    histogram.add({0, 0, 8});
    histogram.add({100, 100, 100});
    histogram.add({103, 101, 99});
    histogram.add({0, 0, 9});

    EXPECT_EQ(histogram.size(), 3);
    const int grey = RGB{100, 100, 100}.bucket();
    // A sample is the count followed by the sums of red, green and blue. The two greys differ but
    // share a bucket, as all their components lie in 96 to 103, so they add up to 203, 201, 199;
    // blue 8 and 9 add up to 17 under key 1.
    EXPECT_EQ(histogram.entries(),
              (Entries{{1, {2, 0, 0, 17}}, {grey, {2, 203, 201, 199}}, {32767, {1, 255, 255, 255}}}));
    ASSERT_NE(histogram.find(grey), nullptr);
    EXPECT_EQ(histogram.find(grey)->count, 2);
    // A bucket without samples and a key outside the valid range both give null, so callers need
    // no range check of their own.
    EXPECT_EQ(histogram.find(0), nullptr);
    EXPECT_EQ(histogram.find(-1), nullptr);
    EXPECT_EQ(histogram.find(kBucketCount), nullptr);
}

TEST(HistogramTest, MergesSamplesAndWholeHistograms) {
    Histogram a;
    // A sample is merged under the key it is given with, component by component: red in bucket 5
    // becomes 10 + 21, and 32 once b has added its 1.
    a.merge(5, {1, 10, 20, 30});
    a.merge(5, {2, 21, 41, 61});
    Histogram b;
    b.merge(5, {1, 1, 1, 1});
    b.merge(7, {4, 4, 4, 4});

    a.merge(b);
    EXPECT_EQ(a.entries(), (Entries{{5, {4, 32, 62, 92}}, {7, {4, 4, 4, 4}}}));
    EXPECT_EQ(b.size(), 2);

    // Merging a histogram into itself must double each sample once, although source and target are
    // the same object.
    a.merge(a);
    EXPECT_EQ(a.entries(), (Entries{{5, {8, 64, 124, 184}}, {7, {8, 8, 8, 8}}}));
}

TEST(HistogramTest, CopiesAreIndependentAndMovedFromIsEmptyAndUsable) {
    Histogram original;
    original.add({1, 2, 3});
    Histogram copy = original;
    copy.add({200, 200, 200});
    EXPECT_EQ(original.size(), 1);
    EXPECT_EQ(copy.size(), 2);

    // Assignment replaces the old contents: the bucket of 200 grey, present only in the copy, has
    // to disappear.
    copy = original;
    EXPECT_EQ(copy.entries(), original.entries());

    Histogram moved = std::move(copy);
    EXPECT_EQ(moved.entries(), original.entries());
    // NOLINTBEGIN(bugprone-use-after-move): a moved-from histogram is specified as empty.
    EXPECT_TRUE(copy.empty());
    // The lookup by key must forget the moved samples too, not just the size, or the next add
    // would build on a stale entry.
    EXPECT_EQ(copy.find(RGB{1, 2, 3}.bucket()), nullptr);
    copy.add({1, 2, 3});
    EXPECT_EQ(copy.entries(), original.entries());
    // NOLINTEND(bugprone-use-after-move)
}

// Opaque pixels whose index is a multiple of `step` are red, all others blue, so the histogram shows
// exactly which indices were visited.
GIFRaster marked(int64_t width, int64_t height, int64_t step) {
    GIFRaster raster{width, height, std::vector<uint8_t>(static_cast<size_t>(width * height * 4))};
    for (int64_t i = 0; i < width * height; ++i) {
        uint8_t* p = raster.pixels.data() + 4 * i;
        // The vector starts zeroed, so setting one colour byte and alpha leaves pure red or pure
        // blue.
        p[i % step == 0 ? 0 : 2] = 255;
        p[3] = 255;
    }
    return raster;
}

TEST(HistogramTest, RasterHistogramVisitsEvenlySpacedPixelIndices) {
    struct Case {
        int64_t width;
        int64_t height;
        int64_t limit;
        int64_t step;
    };
    // The step is the pixel count divided by the limit, rounded down and at least 1; a limit of 0
    // acts like 1. The limit is therefore not a strict maximum: 640 × 360 = 230 400 pixels at 24
    // 000 give step 9 and 25 600 visits, and 199 pixels at 100 are all visited.
    const Case cases[] = {
        {100, 100, 24000, 1}, {400, 300, 24000, 5}, {640, 360, 100000, 2}, {640, 360, 24000, 9},
        {199, 1, 100, 1},     {200, 1, 100, 2},     {7, 3, 1, 21},         {5, 5, 0, 25},
    };
    const int red = RGB{255, 0, 0}.bucket();
    for (const Case& c : cases) {
        const int64_t n = c.width * c.height;
        const Histogram histogram = marked(c.width, c.height, c.step).histogram(c.limit);
        // Indices 0, step, 2 × step and so on below n: n / step rounded up, because index 0
        // counts.
        const int64_t visited = (n + c.step - 1) / c.step;
        // A visit to any other index would add a blue entry, and a missed one would lower the red
        // count.
        EXPECT_EQ(histogram.entries(), (Entries{{red, {visited, 255 * visited, 0, 0}}}))
            << c.width << "x" << c.height << " limit " << c.limit;
    }
}

TEST(HistogramTest, RasterHistogramSkipsPixelsWithAlphaBelowHalf) {
    // Alpha 127 is skipped and 128 counts. Alpha only decides whether a pixel counts; it does not
    // scale the colour, so the two pixels of 20 sum to 40.
    const GIFRaster raster{4, 1, {10, 10, 10, 127, 20, 20, 20, 128, 30, 30, 30, 0, 20, 20, 20, 255}};
    EXPECT_EQ(raster.histogram().entries(), (Entries{{RGB{20, 20, 20}.bucket(), {2, 40, 40, 40}}}));

    const GIFRaster transparent{2, 1, {10, 10, 10, 0, 20, 20, 20, 100}};
    EXPECT_TRUE(transparent.histogram().empty());
}

TEST(HistogramTest, RasterHistogramRejectsPixelsShorterThanTheSize) {
    // One byte short of the 64 that 4 × 4 pixels need.
    const GIFRaster raster{4, 4, std::vector<uint8_t>(63)};
    EXPECT_THROW(raster.histogram(), std::invalid_argument);
}

TEST(ColorCountsTest, CountsExactColoursOfTheSampledOpaquePixelsInColourOrder) {
    // Two colours of one bucket stay apart; the clear pixel is not counted; a second picture adds to
    // the counts, each pixel by its weight.
    const GIFRaster first{4, 1, {100, 100, 100, 255, 103, 101, 99, 255, 9, 0, 0, 10, 100, 100, 100, 200}};
    const GIFRaster second{2, 1, {0, 0, 8, 255, 103, 101, 99, 255}};
    ColorCounts counts;
    counts.add(first, 100, 1);
    counts.add(second, 100, 3);
    using Counts = std::vector<std::pair<uint32_t, int64_t>>;
    // Keys are the colour as 0xRRGGBB. 103, 101, 99 is 0x676563 and counts 1 from the first
    // picture plus 3 from the second.
    EXPECT_EQ(counts.entries(), (Counts{{0x000008, 3}, {0x646464, 2}, {0x676563, 4}}));

    // The same pixels as the bucket histogram visits, with a limit that skips some.
    GIFRaster wide{50, 2, std::vector<uint8_t>(400, 255)};
    // Red numbers the pixels, so each of the 100 has a colour of its own.
    for (size_t i = 0; i < 100; ++i) {
        wide.pixels[4 * i] = static_cast<uint8_t>(i);
    }
    ColorCounts sampled;
    sampled.add(wide, 10, 1);
    int64_t total = 0;
    for (const auto& [colour, count] : sampled.entries()) {
        // Green and blue fill the low 16 bits and are 255 in every pixel of this raster.
        EXPECT_EQ(colour % 0x10000, 0xFFFFu) << colour;
        total += count;
    }
    int64_t visited = 0;
    for (const auto& [key, sample] : wide.histogram(10).entries()) {
        visited += sample.count;
    }
    EXPECT_EQ(total, visited);
    // Guards the comparison above: had the limit skipped nothing, equal totals would say little.
    EXPECT_LT(total, 100);

    GIFRaster truncated{4, 4, std::vector<uint8_t>(8, 255)};
    EXPECT_THROW(ColorCounts().add(truncated, 100, 1), std::invalid_argument);
}

}  // namespace
