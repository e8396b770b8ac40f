// SPDX-License-Identifier: GPL-3.0-or-later
#include "encoder/GIFPalette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "encoder/GIFRaster.h"
#include "encoder/Histogram.h"

namespace {

using Colors = std::vector<RGB>;

TEST(GIFPaletteTest, TableBitsCoverEveryIndex) {
    // The expected value is the smallest number of bits, at least 1, whose power of two reaches
    // the palette size: 64 colours fit in 6 bits and 65 need 7. A single colour still takes one
    // bit.
    const std::pair<size_t, int> cases[] = {{1, 1},  {2, 1},  {3, 2},   {4, 2},   {5, 3},
                                            {64, 6}, {65, 7}, {128, 7}, {129, 8}, {256, 8}};
    for (const auto& [size, bits] : cases) {
        // Only the number of entries matters here, so the colours are left at their default value.
        EXPECT_EQ((GIFPalette{Colors(size), false}.tableBits()), bits) << size;
    }
}

struct Pixels {
    RGB colour;
    int64_t count;
};

// Adds each colour once for every pixel, so the histogram builds its counts and sums the way it
// would from an image. A count of 0 adds nothing.
Histogram histogramOf(const std::vector<Pixels>& pixels) {
    Histogram histogram;
    for (const Pixels& p : pixels) {
        for (int64_t i = 0; i < p.count; ++i) {
            histogram.add(p.colour);
        }
    }
    return histogram;
}

TEST(GIFPaletteTest, MedianCutFollowsTheWorkedExamples) {
    struct Case {
        std::string name;
        std::vector<Pixels> pixels;
        // The maximum includes the transparent entry: with transparency, one place fewer is left
        // for colours from the histogram.
        int64_t maximum;
        bool transparent;
        // The order counts as well as the colours, since the vectors are compared element by
        // element and a colour's position is its index in the file.
        Colors expected;
    };
    // In the first row red and blue both span 255, and the tie goes to red. Sorted by red, blue
    // comes first with 50 of the 100 pixels, which reaches half, so the cut falls after it and the
    // palette is blue, then red. With transparency, black is placed ahead of them. An empty
    // histogram still gives one black entry, so a palette is never empty.
    const std::vector<Case> cases = {
        {"red and blue", {{{255, 0, 0}, 50}, {{0, 0, 255}, 50}}, 256, false, {{0, 0, 255}, {255, 0, 0}}},
        {"red and blue with transparency",
         {{{255, 0, 0}, 50}, {{0, 0, 255}, 50}},
         256,
         true,
         {{0, 0, 0}, {0, 0, 255}, {255, 0, 0}}},
        {"one colour", {{{40, 80, 120}, 9}}, 256, false, {{40, 80, 120}}},
        {"one colour with transparency", {{{40, 80, 120}, 9}}, 64, true, {{0, 0, 0}, {40, 80, 120}}},
        {"no pixels", {}, 256, false, {{0, 0, 0}}},
        {"no pixels with transparency", {}, 256, true, {{0, 0, 0}}},
        // One bucket; the average truncates: (303 / 3, 301 / 3, 299 / 3).
        {"shared bucket", {{{100, 100, 100}, 2}, {{103, 101, 99}, 1}}, 256, false, {{101, 100, 99}}},
        // The split point stops at the second-to-last sample even when half is not reached.
        {"split point capped",
         {{{0, 0, 0}, 1}, {{100, 0, 0}, 1}, {{200, 0, 0}, 10}},
         2,
         false,
         {{50, 0, 0}, {200, 0, 0}}},
        // The split box leaves the list and its halves go to the end.
        {"halves appended",
         {{{0, 0, 0}, 1}, {{100, 0, 0}, 1}, {{200, 0, 0}, 10}},
         3,
         false,
         {{200, 0, 0}, {0, 0, 0}, {100, 0, 0}}},
        // Sorted by green, the widest component, not by key.
        {"widest component",
         {{{0, 200, 0}, 1}, {{8, 0, 0}, 1}, {{16, 100, 0}, 1}},
         2,
         false,
         {{8, 0, 0}, {8, 150, 0}}},
        // Equal red values keep key order: (0, 0, 40) has the lower key.
        {"stable sort",
         {{{0, 40, 0}, 1}, {{0, 0, 40}, 1}, {{200, 0, 0}, 1}},
         2,
         false,
         {{0, 0, 40}, {100, 20, 0}}},
        // The second cut is along green, which ties with blue and comes first.
        {"green before blue",
         {{{0, 40, 0}, 5}, {{0, 0, 40}, 1}, {{200, 0, 0}, 1}},
         3,
         false,
         {{200, 0, 0}, {0, 0, 40}, {0, 40, 0}}},
        // Scores 40 × 4 and 40 × 4 tie: the earlier box in the list is split first.
        {"earliest of equal scores",
         {{{0, 0, 0}, 2}, {{0, 0, 40}, 2}, {{200, 0, 0}, 2}, {{200, 40, 0}, 2}},
         3,
         false,
         {{200, 20, 0}, {0, 0, 0}, {0, 0, 40}}},
    };
    for (const Case& c : cases) {
        const GIFPalette palette = GIFPalette::make(histogramOf(c.pixels), c.maximum, c.transparent);
        EXPECT_EQ(palette.colors, c.expected) << c.name;
        EXPECT_EQ(palette.transparent, c.transparent) << c.name;
    }
}

TEST(GIFPaletteTest, BucketsWithoutPixelsAreIgnored) {
    Histogram histogram;
    // Puts a sample with no pixels under key 5. It has no average colour, so the result has to be
    // the same as for an empty histogram: one black entry.
    histogram.merge(5, {});
    EXPECT_EQ(GIFPalette::make(histogram, 256, false).colors, (Colors{{0, 0, 0}}));
    histogram.add({200, 100, 50});
    // The black entry here is the transparent one. The bucket without pixels must not add another
    // colour beside the real one.
    EXPECT_EQ(GIFPalette::make(histogram, 256, true).colors, (Colors{{0, 0, 0}, {200, 100, 50}}));
}

TEST(GIFPaletteTest, RasterOfHalfRedHalfBlueGivesBlueThenRed) {
    GIFRaster raster{4, 2, {}};
    // Four pixels of each colour fill the 4 × 2 raster: the upper row is red and the lower one
    // blue.
    for (int i = 0; i < 8; ++i) {
        const std::vector<uint8_t> pixel =
            i < 4 ? std::vector<uint8_t>{255, 0, 0, 255} : std::vector<uint8_t>{0, 0, 255, 255};
        raster.pixels.insert(raster.pixels.end(), pixel.begin(), pixel.end());
    }
    EXPECT_EQ(GIFPalette::make(raster.histogram(), 256, false).colors, (Colors{{0, 0, 255}, {255, 0, 0}}));

    // The alphas are 10 and 127, both below half of the range, and the histogram leaves such
    // pixels out. No colour remains, so the palette consists of the transparent entry alone.
    const GIFRaster hidden{2, 1, {255, 0, 0, 10, 0, 0, 255, 127}};
    EXPECT_EQ(GIFPalette::make(hidden.histogram(), 256, true), (GIFPalette{{{0, 0, 0}}, true}));
}

Histogram thousandBuckets() {
    Histogram histogram;
    for (int64_t i = 0; i < 1000; ++i) {
        // The three decimal digits of i become the components, each times 25: i = 437 gives (175,
        // 75, 100). Each i therefore has a colour of its own, and the components stay between 0
        // and 225.
        const RGB colour{(i % 10) * 25, (i / 10 % 10) * 25, (i / 100) * 25};
        // Adds i % 7 + 1 pixels, so the counts run from 1 to 7 and the boxes differ in weight as
        // well as in extent.
        for (int64_t n = 0; n <= i % 7; ++n) {
            histogram.add(colour);
        }
    }
    return histogram;
}

TEST(GIFPaletteTest, ManyBucketsFillTheTableExactly) {
    const Histogram histogram = thousandBuckets();
    // Confirms that no two colours share a bucket. The exact sizes below depend on having more
    // buckets than the table has entries.
    ASSERT_EQ(histogram.size(), 1000);

    const GIFPalette opaque = GIFPalette::make(histogram, 64, false);
    EXPECT_EQ(opaque.colors.size(), 64u);

    // The table still has 64 entries, not 65: the transparent one takes the place of a colour.
    const GIFPalette withTransparency = GIFPalette::make(histogram, 64, true);
    ASSERT_EQ(withTransparency.colors.size(), 64u);
    EXPECT_EQ(withTransparency.colors[0], RGB::black);
    EXPECT_EQ(GIFPalette::make(histogram, 256, false).colors.size(), 256u);
}

// The median cut as literally described, with a list of boxes each holding its own samples.
Colors referenceMedianCut(const Histogram& histogram, int64_t maximum, bool transparent) {
    // A box owns a copy of its samples, together with the channel it would be cut along and the
    // score that decides when its turn comes.
    struct Box {
        std::vector<ColorSample> samples;
        int channel = 0;
        int64_t score = 0;
    };
    // Reads the average colour of the sample's bucket, so ranges and sorting work on averages and
    // not on single pixels.
    auto component = [](const ColorSample& s, int channel) {
        const RGB c = s.color();
        return channel == 0 ? c.r : channel == 1 ? c.g : c.b;
    };
    auto makeBox = [&](std::vector<ColorSample> samples) {
        Box box{std::move(samples)};
        // Starting below zero lets red win even when its range is 0. The later channels need a
        // strictly larger range, so ties go to red before green and to green before blue.
        int64_t best = -1;
        int64_t total = 0;
        for (const ColorSample& s : box.samples) {
            total += s.count;
        }
        for (int channel = 0; channel < 3; ++channel) {
            // Both limits start outside 0 to 255, so the first sample replaces them.
            int64_t low = 256;
            int64_t high = -1;
            for (const ColorSample& s : box.samples) {
                low = std::min(low, component(s, channel));
                high = std::max(high, component(s, channel));
            }
            if (high - low > best) {
                best = high - low;
                box.channel = channel;
            }
        }
        // The score is the widest range times the number of pixels: a box with range 40 and 4
        // pixels scores 160. A large box of nearly equal colours can thus come after a small but
        // wide one.
        box.score = best * total;
        return box;
    };
    std::vector<ColorSample> samples;
    // The samples start in the order of the histogram's entries, and the stable sort below falls
    // back on that order when components are equal.
    for (const auto& entry : histogram.entries()) {
        samples.push_back(entry.second);
    }
    std::vector<Box> boxes;
    if (!samples.empty()) {
        boxes.push_back(makeBox(samples));
    }
    // The transparent entry is added after the cutting, so its place is set aside here.
    const int64_t target = transparent ? maximum - 1 : maximum;
    while (static_cast<int64_t>(boxes.size()) < target) {
        auto pick = boxes.end();
        for (auto it = boxes.begin(); it != boxes.end(); ++it) {
            // A box with one sample cannot be cut and is passed over whatever its score. The
            // strict comparison keeps the earliest of equal scores.
            if (it->samples.size() > 1 && (pick == boxes.end() || it->score > pick->score)) {
                pick = it;
            }
        }
        // No box can be cut any more, which happens when there are fewer buckets than places, and
        // the palette stays smaller than the maximum.
        if (pick == boxes.end()) {
            break;
        }
        // The box is copied first, because erase() destroys the element and invalidates the
        // iterator.
        Box box = *pick;
        boxes.erase(pick);
        std::stable_sort(box.samples.begin(), box.samples.end(), [&](const auto& a, const auto& b) {
            return component(a, box.channel) < component(b, box.channel);
        });
        int64_t total = 0;
        for (const ColorSample& s : box.samples) {
            total += s.count;
        }
        // k becomes the number of samples in the lower half. At least one sample is taken and at
        // least one is left, so neither half is empty.
        size_t k = 0;
        int64_t running = 0;
        while (k < box.samples.size() - 1) {
            running += box.samples[k++].count;
            // Counts 3, 1 and 4 make 8 pixels: the running sum is 3, then 4, which reaches half,
            // so k is 2. The division truncates, so a total of 3 has a half of 1.
            if (running >= total / 2) {
                break;
            }
        }
        // The lower half is appended before the upper one. This order decides both later ties and
        // the order of the palette.
        boxes.push_back(makeBox({box.samples.begin(), box.samples.begin() + static_cast<long>(k)}));
        boxes.push_back(makeBox({box.samples.begin() + static_cast<long>(k), box.samples.end()}));
    }
    Colors colors;
    if (transparent) {
        colors.push_back(RGB::black);
    }
    for (const Box& box : boxes) {
        // The samples are merged before averaging, so each bucket weighs as much as its pixels.
        // Averaging the bucket averages would give small buckets too much weight.
        ColorSample sum;
        for (const ColorSample& s : box.samples) {
            sum.merge(s);
        }
        colors.push_back(sum.color());
    }
    // Reached with an empty histogram and no transparency.
    if (colors.empty()) {
        colors.push_back(RGB::black);
    }
    return colors;
}

TEST(GIFPaletteTest, MatchesTheLiteralMedianCutOnVariedHistograms) {
    // A fixed seed makes each run build the same histograms, so a reported round can be repeated.
    uint32_t seed = 12345;
    auto next = [&seed] {
        // Unsigned arithmetic wraps at 32 bits, as the generator needs. The shift drops the lowest
        // 8 bits, which repeat after short periods in a generator of this kind.
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int round = 0; round < 6; ++round) {
        Histogram histogram;
        // The rounds grow from 200 to 7700 pixels.
        const int pixels = 200 + round * 1500;
        for (int i = 0; i < pixels; ++i) {
            // Clustered colours, so that many buckets hold several distinct colours and counts vary.
            const uint32_t v = next();
            const int64_t base = (v % 12) * 21;
            // The base is one of twelve steps from 0 to 231, and red adds at most 8, so it stays
            // below 240 without a modulo. Green and blue are reduced to a byte explicitly.
            histogram.add({base + (v >> 4) % 9, (base * 3 + (v >> 8) % 40) % 256, (v >> 12) % 256});
        }
        for (const auto& [maximum, transparent] :
             {std::pair{64, false}, {64, true}, {256, false}, {256, true}}) {
            EXPECT_EQ(GIFPalette::make(histogram, maximum, transparent).colors,
                      referenceMedianCut(histogram, maximum, transparent))
                << "round " << round << " maximum " << maximum << " transparent " << transparent;
        }
    }
}

TEST(GIFPaletteTest, RefiningMovesEachColourToTheRoundedAverageOfItsNearestColours) {
    ColorCounts counts;
    // Three pixels of (10, 10, 10) and one of (14, 14, 14): their average is 11, rounded from 11.0;
    // (1, 2, 3) and (3, 2, 1) average (2, 2, 2).
    counts.add({6, 1, {10, 10, 10, 255, 10, 10, 10, 255, 10, 10, 10, 255,
                       14, 14, 14, 255, 1,  2,  3,  255, 3,  2,  1,  255}},
               100, 1);
    // The transparent entry stays black and a colour nearest to nothing stays where it is.
    const GIFPalette palette{{RGB::black, {12, 12, 12}, {200, 0, 0}, {0, 1, 0}}, true};
    // The colours (1, 2, 3) and (3, 2, 1) are each at squared distance 11 from (0, 1, 0) and 14
    // from black, so they pull the last entry to (2, 2, 2).
    EXPECT_EQ(palette.refined(counts, 1),
              (GIFPalette{{RGB::black, {11, 11, 11}, {200, 0, 0}, {2, 2, 2}}, true}));
    // Zero rounds must return the palette unchanged.
    EXPECT_EQ(palette.refined(counts, 0), palette);
}

TEST(GIFPaletteTest, RefiningNeverRaisesTheErrorAndStopsWhenNothingMoves) {
    // A gradient of some 3000 colours under a 16-colour median cut of its buckets.
    GIFRaster gradient{120, 100, {}};
    // The components reach 238, 99 + 29 = 128 and 250, so none of them wraps when it is cast to a
    // byte.
    for (int64_t y = 0; y < gradient.height; ++y) {
        for (int64_t x = 0; x < gradient.width; ++x) {
            gradient.pixels.insert(gradient.pixels.end(),
                                   {static_cast<uint8_t>(2 * x), static_cast<uint8_t>(y + x / 4),
                                    static_cast<uint8_t>(250 - y), 255});
        }
    }
    ColorCounts counts;
    counts.add(gradient, 100000, 1);
    // Sums, over all counted colours, the squared distance to the nearest palette entry times the
    // number of pixels. Refining is meant to lower this measure.
    const auto error = [&](const GIFPalette& palette) {
        int64_t total = 0;
        for (const auto& [colour, count] : counts.entries()) {
            int64_t best = INT64_MAX;
            for (const RGB& c : palette.colors) {
                // The colour is packed as 0xRRGGBB in an unsigned value. It is cast before the
                // subtraction so that a negative difference does not wrap.
                const int64_t dr = static_cast<int64_t>(colour >> 16) - c.r;
                const int64_t dg = static_cast<int64_t>((colour >> 8) & 0xFF) - c.g;
                const int64_t db = static_cast<int64_t>(colour & 0xFF) - c.b;
                best = std::min(best, dr * dr + dg * dg + db * db);
            }
            total += best * count;
        }
        return total;
    };
    const GIFPalette cut = GIFPalette::make(gradient.histogram(), 16, false);
    int64_t last = error(cut);
    for (int rounds = 1; rounds <= 6; ++rounds) {
        // Each pass starts again from the unrefined cut with one round more, so neighbouring
        // values show the effect of a single further round.
        const int64_t now = error(cut.refined(counts, rounds));
        EXPECT_LE(now, last) << rounds;
        last = now;
    }
    // Never rising would also hold for a refinement that does nothing, so the six rounds must
    // bring the error below nine tenths of its start.
    EXPECT_LT(last, error(cut) * 9 / 10);
    // A thousand rounds are allowed for the palette to settle. One more round must then leave each
    // entry exactly as it is.
    const GIFPalette settled = cut.refined(counts, 1000);
    EXPECT_EQ(settled.refined(counts, 1), settled);
}

// Threads split the colours, each part searched with hints of its own and summed apart: the parts' sums
// must add up to one pass's, ties between entries included.
TEST(GIFPaletteTest, RefiningOnSeveralThreadsGivesTheSamePalette) {
    // Some 100000 colours, many of them halfway between two entries of a coarse palette.
    GIFRaster noise{400, 250, {}};
    uint32_t state = 7;
    for (int64_t i = 0; i < noise.width * noise.height; ++i) {
        state = state * 1664525 + 1013904223;
        // Red and green take a full byte each, while blue keeps only its upper four bits and so
        // has 16 levels.
        noise.pixels.insert(noise.pixels.end(), {static_cast<uint8_t>(state >> 24), static_cast<uint8_t>(state >> 16),
                                                 static_cast<uint8_t>((state >> 8) & 0xF0), 255});
    }
    ColorCounts counts;
    counts.add(noise, noise.width * noise.height, 1);
    // More than 65536 distinct colours are required before the comparison starts, so that there is
    // enough to share out among the threads.
    ASSERT_GT(counts.entries().size(), 4U * 16384);
    for (const bool transparent : {false, true}) {
        const GIFPalette cut = GIFPalette::make(noise.histogram(), 32, transparent);
        // With three rounds, a difference in the first would carry into the next ones, because
        // each round searches the palette left by the one before.
        for (const int rounds : {1, 3}) {
            // The call without a thread count sets the result that the others must match.
            const GIFPalette one = cut.refined(counts, rounds);
            for (const int threads : {2, 3, 4, 16}) {
                // The palettes must be equal, not merely close. Thread counts of 3 and 16 split
                // the colours at other places than 2 and 4, so the result must not depend on where
                // a part begins.
                EXPECT_EQ(cut.refined(counts, rounds, threads), one)
                    << transparent << ' ' << rounds << ' ' << threads;
            }
        }
    }
}

}  // namespace
