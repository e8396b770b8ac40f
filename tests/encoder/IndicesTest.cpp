// SPDX-License-Identifier: GPL-3.0-or-later
#include "encoder/GIFPalette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "encoder/GIFRaster.h"
#include "encoder/GIFRect.h"

namespace {

using Colors = std::vector<RGB>;
using Indices = std::vector<uint8_t>;

struct Pixel {
    uint8_t r, g, b, a;
};

Pixel grey(uint8_t v) {
    return {v, v, v, 255};
}

// Pixels are given row by row. Their number is not checked against width × height, so a wrong
// table row yields a raster whose size and bytes disagree.
GIFRaster rasterOf(int64_t width, int64_t height, const std::vector<Pixel>& pixels) {
    GIFRaster raster{width, height, {}};
    for (const Pixel& p : pixels) {
        raster.pixels.insert(raster.pixels.end(), {p.r, p.g, p.b, p.a});
    }
    return raster;
}

// Index 0 is black and index 1 is white in the expectations that use this palette.
const Colors blackWhite{{0, 0, 0}, {255, 255, 255}};

struct Case {
    std::string name;
    // Written in the table as the colours, then whether entry 0 is reserved for transparent
    // pixels.
    GIFPalette palette;
    int64_t width;
    int64_t height;
    std::vector<Pixel> pixels;
    bool dither;
    Indices expected;
};

// GCC 12 at -O3 warns, falsely, that the palettes of this table may be destroyed uninitialised.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
TEST(IndicesTest, MapsTheWorkedExamples) {
    // In the dither row, 128 maps to white and pushes −127 × 7 / 16 = −55.6 to the right; 72 maps
    // to black and pushes +31.5; 160 maps to white and pushes −41.6; 86 maps to black. In the
    // square, the second row receives error from both pixels above and becomes 102, then 187. In
    // the shared bucket, 127 is nearer to 250 and decides for 121 as well, which alone would go to
    // black.
    const std::vector<Case> cases = {
        // 3 × 100² = 30 000 against 3 × 155²; 3 × 128² = 49 152 against 3 × 127² = 48 387.
        {"nearest", {blackWhite, false}, 2, 1, {grey(100), grey(128)}, false, {0, 1}},
        {"flat without dither", {blackWhite, false}, 2, 1, {grey(100), grey(100)}, false, {0, 0}},
        // The second pixel becomes 100 + 7 × 100 / 16 = 143.75, rounded 144; its bucket is new.
        {"dither spreads right", {blackWhite, false}, 2, 1, {grey(100), grey(100)}, true, {0, 1}},
        {"dither row",
         {blackWhite, false},
         4,
         1,
         {grey(128), grey(128), grey(128), grey(128)},
         true,
         {1, 0, 1, 0}},
        {"dither square",
         {blackWhite, false},
         2,
         2,
         {grey(128), grey(128), grey(128), grey(128)},
         true,
         {1, 0, 0, 1}},
        {"shared bucket, first decides",
         {{{0, 0, 0}, {250, 250, 250}}, false},
         2,
         1,
         {grey(127), grey(121)},
         false,
         {1, 1}},
        {"shared bucket alone", {{{0, 0, 0}, {250, 250, 250}}, false}, 1, 1, {grey(121)}, false, {0}},
        {"transparent entry reserved",
         {{{0, 0, 0}, {255, 0, 0}}, true},
         3,
         1,
         {{9, 9, 9, 100}, {200, 0, 0, 200}, {0, 0, 0, 255}},
         false,
         {0, 1, 1}},
        {"alpha threshold",
         {{{0, 0, 0}, {255, 0, 0}}, true},
         2,
         1,
         {{200, 0, 0, 127}, {200, 0, 0, 128}},
         false,
         {0, 1}},
        {"alpha threshold, dithered",
         {{{0, 0, 0}, {255, 0, 0}}, true},
         2,
         1,
         {{200, 0, 0, 127}, {200, 0, 0, 128}},
         true,
         {0, 1}},
        {"transparent only",
         {{{0, 0, 0}}, true},
         3,
         1,
         {{9, 9, 9, 100}, grey(200), grey(0)},
         false,
         {0, 0, 0}},
        {"transparent only, dithered",
         {{{0, 0, 0}}, true},
         2,
         2,
         {grey(255), {1, 2, 3, 0}, grey(90), grey(30)},
         true,
         {0, 0, 0, 0}},
        {"one pixel", {blackWhite, false}, 1, 1, {grey(200)}, true, {1}},
        // Without a transparent entry a transparent pixel is mapped by its colour.
        {"alpha ignored without transparency",
         {blackWhite, false},
         2,
         1,
         {{250, 250, 250, 0}, grey(3)},
         false,
         {1, 0}},
        // Ties keep the earliest entry.
        {"tie", {{{0, 0, 0}, {20, 0, 0}, {20, 0, 0}}, false}, 1, 1, {{10, 0, 0, 255}}, false, {0}},
        {"tie among later entries",
         {{{0, 0, 0}, {20, 0, 0}, {20, 0, 0}}, false},
         1,
         1,
         {{30, 0, 0, 255}},
         false,
         {1}},
        // Both entries lie at distance 25; the earlier one is further away in red alone.
        {"tie beyond a nearer red above",
         {{{15, 0, 0}, {13, 4, 0}}, false},
         1,
         1,
         {{10, 0, 0, 255}},
         false,
         {0}},
        {"tie beyond a nearer red below",
         {{{5, 0, 0}, {7, 4, 0}}, false},
         1,
         1,
         {{10, 0, 0, 255}},
         false,
         {0}},
        // A transparent pixel takes no error, so what it was given is lost: the third pixel sees none.
        {"transparent pixel drops error",
         {{{0, 0, 0}, {0, 0, 0}, {255, 255, 255}}, true},
         3,
         1,
         {grey(100), {0, 0, 0, 0}, grey(100)},
         true,
         {1, 0, 1}},
        // 8 leaves 0.5, so the next pixel is 123 + 3.5 = 126.5: halves round away from zero to 127,
        // which is nearer 252 than 0.
        {"halves round away from zero",
         {{{0, 0, 0}, {252, 252, 252}}, false},
         2,
         1,
         {grey(8), grey(123)},
         true,
         {0, 1}},
        // 128 pushes −55.6 into 20, which clamps to 0 and spreads no error of its own, so 135 stays in
        // 128's bucket.
        {"adjusted colour clamps",
         {blackWhite, false},
         3,
         1,
         {grey(128), grey(20), grey(135)},
         true,
         {1, 0, 1}},
    };
    for (const Case& c : cases) {
        // The rectangle covers the whole raster here; offsets are tested separately below.
        const GIFRaster raster = rasterOf(c.width, c.height, c.pixels);
        EXPECT_EQ(c.palette.indices(raster, {0, 0, c.width, c.height}, c.dither), c.expected) << c.name;
    }
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// The mapping as literally described: a map for the cache and error rows of three doubles per entry.
Indices referenceIndices(const GIFPalette& palette, const GIFRaster& raster, const GIFRect& bounds,
                         bool dither) {
    using Error = std::array<double, 3>;
    // A reserved entry 0 takes no part in the colour search, so an opaque black pixel may not use
    // it even if it is black.
    const size_t first = palette.transparent ? 1 : 0;
    // The cache lives for one call and is filled by the first colour met in each bucket. Later
    // colours of that bucket reuse the answer even where another entry is nearer, so the order of
    // the pixels matters.
    std::map<int, size_t> cache;
    // Column x uses slot x + 1. The spare slot at either end takes the error that falls outside
    // the rectangle, so the edges need no special case.
    std::vector<Error> current(static_cast<size_t>(bounds.width + 2));
    std::vector<Error> next(current.size());
    Indices out;
    for (int64_t y = 0; y < bounds.height; ++y) {
        for (int64_t x = 0; x < bounds.width; ++x) {
            // Pixels are addressed in the whole raster, while the error rows count columns from
            // the left edge of the rectangle.
            const int64_t i = (bounds.y + y) * raster.width + bounds.x + x;
            if (palette.transparent && raster.pixels[static_cast<size_t>(4 * i + 3)] < 128) {
                out.push_back(0);
                // Leaving here spreads nothing onward, and the error this pixel was given is never
                // read.
                continue;
            }
            std::array<int64_t, 3> c{};
            for (size_t k = 0; k < 3; ++k) {
                c[k] = raster.pixels[static_cast<size_t>(4 * i) + k];
                if (dither) {
                    // Rounding and clamping come before the bucket is computed, so cache, search
                    // and remaining error all work with the adjusted colour, not the one in the
                    // raster.
                    c[k] = std::clamp<int64_t>(
                        std::llround(static_cast<double>(c[k]) + current[static_cast<size_t>(x + 1)][k]), 0,
                        255);
                }
            }
            const RGB colour{c[0], c[1], c[2]};
            auto hit = cache.find(colour.bucket());
            // Stays 0 if the palette holds nothing but the transparent entry; opaque pixels then
            // get index 0 too.
            size_t index = 0;
            if (hit != cache.end()) {
                index = hit->second;
            } else if (first < palette.colors.size()) {
                int64_t best = -1;
                for (size_t e = first; e < palette.colors.size(); ++e) {
                    const RGB& p = palette.colors[e];
                    const int64_t d = (c[0] - p.r) * (c[0] - p.r) + (c[1] - p.g) * (c[1] - p.g) +
                                      (c[2] - p.b) * (c[2] - p.b);
                    // The strict comparison keeps the earliest of equally near entries. A negative
                    // best means that no entry has been measured yet.
                    if (best < 0 || d < best) {
                        best = d;
                        index = e;
                    }
                }
                cache[colour.bucket()] = index;
            }
            out.push_back(static_cast<uint8_t>(index));
            if (dither) {
                // The error is taken against the entry actually used, which may be a cached one
                // that is not the nearest.
                const RGB& p = palette.colors[index];
                const Error e{static_cast<double>(c[0] - p.r) / 16, static_cast<double>(c[1] - p.g) / 16,
                              static_cast<double>(c[2] - p.b) / 16};
                const auto at = static_cast<size_t>(x);
                for (size_t k = 0; k < 3; ++k) {
                    // Floyd–Steinberg weights: 7 sixteenths go right, then 3, 5 and 1 go below
                    // left, below and below right. The division by 16 is already in e. With the
                    // slots shifted by one, at is the column to the left, at + 1 the same column
                    // and at + 2 the one to the right.
                    current[at + 2][k] += 7 * e[k];
                    next[at][k] += 3 * e[k];
                    next[at + 1][k] += 5 * e[k];
                    next[at + 2][k] += 1 * e[k];
                }
            }
        }
        // The row below becomes the current one and a zeroed row takes its place. Without the
        // reset, error would pile up from row to row.
        current = next;
        next.assign(next.size(), Error{});
    }
    return out;
}

TEST(IndicesTest, MatchesTheLiteralMappingOnANoisyFrame) {
    uint32_t seed = 99;
    auto random = [&seed] {
        // The fixed seed makes every run see the same raster. The top byte is used because the low
        // bits of such a generator repeat after short periods.
        seed = seed * 1664525u + 1013904223u;
        return static_cast<uint8_t>(seed >> 24);
    };
    GIFRaster raster{37, 23, {}};
    for (int64_t i = 0; i < raster.width * raster.height; ++i) {
        // At most 36 × 6 = 216, and with the noise of up to 23 still below 256, so red rises along
        // the row without wrapping.
        const auto x = static_cast<uint8_t>(i % raster.width * 6);
        // The calls to random() stand in a braced list, which is evaluated from left to right, so
        // the raster does not depend on the compiler. About 20 in 256 pixels are transparent.
        raster.pixels.insert(
            raster.pixels.end(),
            {static_cast<uint8_t>(x + random() % 24), static_cast<uint8_t>(random() % 64 + 96),
             static_cast<uint8_t>(255 - x), static_cast<uint8_t>(random() < 20 ? 0 : 255)});
    }
    Colors few{{0, 0, 0}};
    for (int64_t k = 0; k < 7; ++k) {
        // Components stay within 0 to 255 up to the last step: k = 6 gives 222, 180, 42.
        few.push_back({k * 37, 60 + k * 20, 240 - k * 33});
    }
    // The same colours are used twice, with black first as an ordinary entry and then as the
    // reserved one; the third palette is built from the raster itself.
    const GIFPalette palettes[] = {{few, false}, {few, true}, GIFPalette::make(raster.histogram(), 64, true)};
    // The second rectangle starts inside the raster and is narrower than it, so confusing the
    // raster's row length with the rectangle's would show.
    const GIFRect rectangles[] = {{0, 0, 37, 23}, {5, 3, 20, 11}};
    for (const GIFPalette& palette : palettes) {
        for (const GIFRect& bounds : rectangles) {
            for (bool dither : {false, true}) {
                EXPECT_EQ(palette.indices(raster, bounds, dither),
                          referenceIndices(palette, raster, bounds, dither))
                    << palette.colors.size() << " colours, transparent " << palette.transparent << ", width "
                    << bounds.width << ", dither " << dither;
            }
        }
    }
}

TEST(IndicesTest, MapsOnlyTheRectangleRowByRow) {
    std::vector<Pixel> pixels;
    for (uint8_t v = 0; v < 12; ++v) {
        // Pixel v has exactly the colour of entry v below, so each expected index is simply the
        // pixel's position in the raster. Reds lie 20 apart, so no two share a bucket of 8 levels.
        pixels.push_back({static_cast<uint8_t>(v * 20), 0, 0, 255});
    }
    const GIFRaster raster = rasterOf(4, 3, pixels);
    Colors ramp;
    for (int64_t v = 0; v < 12; ++v) {
        ramp.push_back({v * 20, 0, 0});
    }
    const GIFPalette palette{ramp, false};
    // With rows of 4, the rectangle at 1, 1 starts at pixel 4 + 1 = 5 and its second row at 9.
    EXPECT_EQ(palette.indices(raster, {1, 1, 2, 2}, false), (Indices{5, 6, 9, 10}));
    // Exact matches leave no error, so dithering changes nothing here.
    EXPECT_EQ(palette.indices(raster, {3, 0, 1, 3}, true), (Indices{3, 7, 11}));
    // An empty rectangle within the raster is valid and gives no indices.
    EXPECT_EQ(palette.indices(raster, {2, 2, 0, 0}, false), Indices{});
}

TEST(IndicesTest, ReusedOutputIsResizedToTheRectangle) {
    const GIFRaster raster = rasterOf(2, 1, {grey(100), grey(100)});
    const GIFPalette palette{blackWhite, false};
    // Starts longer than needed and full of stale values; each call must leave exactly width ×
    // height indices, whatever the vector held before.
    Indices out(50, 7);
    palette.indices(raster, {0, 0, 2, 1}, true, out);
    EXPECT_EQ(out, (Indices{0, 1}));
    palette.indices(raster, {1, 0, 1, 1}, false, out);
    EXPECT_EQ(out, (Indices{0}));
}

TEST(IndicesTest, ErrorNeverCrossesFromOneCallToTheNext) {
    const GIFRaster raster = rasterOf(2, 1, {grey(100), grey(100)});
    const GIFPalette palette{blackWhite, false};
    const Indices first = palette.indices(raster, {0, 0, 2, 1}, true);
    // Error left below the first call's row would show: the pixels would become 110 and 120, both
    // black, instead of the 100 and 144 that give 0 and 1.
    EXPECT_EQ(palette.indices(raster, {0, 0, 2, 1}, true), first);
}

TEST(IndicesTest, RectangleOutsideTheRasterIsRejected) {
    const GIFRaster raster = rasterOf(2, 2, {grey(1), grey(2), grey(3), grey(4)});
    const GIFPalette palette{blackWhite, false};
    // One column too far right, one row too far down, a negative origin and a negative width.
    const GIFRect outside[] = {{1, 0, 2, 1}, {0, 1, 1, 2}, {-1, 0, 1, 1}, {0, 0, -1, 1}};
    for (const GIFRect& bounds : outside) {
        EXPECT_THROW(palette.indices(raster, bounds, false), std::invalid_argument)
            << bounds.x << "," << bounds.y << " " << bounds.width << "x" << bounds.height;
    }
    // 12 of 16 bytes. The requested pixel is present, so it is the raster as a whole that must be
    // complete, not just the part being mapped.
    const GIFRaster truncated{2, 2, std::vector<uint8_t>(12)};
    EXPECT_THROW(palette.indices(truncated, {0, 0, 1, 1}, false), std::invalid_argument);
}

}  // namespace
