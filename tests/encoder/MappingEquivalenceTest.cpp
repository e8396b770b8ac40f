// SPDX-License-Identifier: GPL-3.0-or-later
// The mappings' shortcuts (reusing the previous pixel's index, the pruned nearest-colour search, lists
// kept from call to call) set against a literal mapping on inputs built to trip them: runs that cross
// row ends, runs whose alpha changes, buckets whose first pixel decides against a nearer entry,
// duplicate and equidistant entries.
#include "encoder/GIFPalette.h"
#include "encoder/NearestMapping.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "encoder/GIFRaster.h"
#include "encoder/GIFRect.h"

namespace {

using Colors = std::vector<RGB>;
using Indices = std::vector<uint8_t>;

// Small deterministic generator, so that a failure names a reproducible input.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}

    uint32_t next(uint32_t bound) {
        state_ += 0x9E3779B97F4A7C15u;
        uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return static_cast<uint32_t>((z ^ (z >> 31)) % bound);
    }

private:
    uint64_t state_;
};

// The mapping exactly as described: a bucket cache filled by the first pixel of each bucket (unless
// `exact`, which searches for every pixel), a full scan for the earliest nearest entry, and error rows
// of doubles.
Indices literalIndices(const GIFPalette& palette, const GIFRaster& raster, const GIFRect& bounds, bool dither,
                       bool exact = false) {
    using Error = std::array<double, 3>;
    const size_t first = palette.transparent ? 1 : 0;
    std::vector<int> cache(32768, -1);
    std::vector<Error> current(static_cast<size_t>(bounds.width + 2));
    std::vector<Error> next(current.size());
    Indices out;
    for (int64_t y = 0; y < bounds.height; ++y) {
        for (int64_t x = 0; x < bounds.width; ++x) {
            const auto i = static_cast<size_t>(4 * ((bounds.y + y) * raster.width + bounds.x + x));
            if (palette.transparent && raster.pixels[i + 3] < 128) {
                out.push_back(0);
                continue;
            }
            std::array<int64_t, 3> c{};
            for (size_t k = 0; k < 3; ++k) {
                c[k] = raster.pixels[i + k];
                if (dither) {
                    const double adjusted =
                        static_cast<double>(c[k]) + current[static_cast<size_t>(x + 1)][k];
                    c[k] = std::clamp<int64_t>(std::llround(adjusted), 0, 255);
                }
            }
            const auto key = static_cast<size_t>(RGB{c[0], c[1], c[2]}.bucket());
            if (cache[key] < 0 || exact) {
                cache[key] = 0;
                int64_t best = -1;
                for (size_t e = first; e < palette.colors.size(); ++e) {
                    const RGB& p = palette.colors[e];
                    const int64_t d = (c[0] - p.r) * (c[0] - p.r) + (c[1] - p.g) * (c[1] - p.g) +
                                      (c[2] - p.b) * (c[2] - p.b);
                    if (best < 0 || d < best) {
                        best = d;
                        cache[key] = static_cast<int>(e);
                    }
                }
            }
            const auto index = static_cast<size_t>(cache[key]);
            out.push_back(static_cast<uint8_t>(index));
            if (dither) {
                const RGB& p = palette.colors[index];
                const Error e{static_cast<double>(c[0] - p.r) / 16, static_cast<double>(c[1] - p.g) / 16,
                              static_cast<double>(c[2] - p.b) / 16};
                const auto at = static_cast<size_t>(x);
                for (size_t k = 0; k < 3; ++k) {
                    current[at + 2][k] += 7 * e[k];
                    next[at][k] += 3 * e[k];
                    next[at + 1][k] += 5 * e[k];
                    next[at + 2][k] += e[k];
                }
            }
        }
        current = next;
        next.assign(next.size(), Error{});
    }
    return out;
}

// The mappings against the literal one; the exact ones are made once for all rectangles, so that
// later calls use the lists that earlier ones made.
void expectLiteral(const GIFPalette& palette, const GIFRaster& raster, const std::vector<GIFRect>& rectangles,
                   const std::string& name) {
    NearestMapping mapping(palette);
    NearestMapping oneFrame(palette, NearestMapping::kOneFrame);
    Indices exact;
    for (const GIFRect& bounds : rectangles) {
        for (const bool dither : {false, true}) {
            const auto describe = [&] {
                return name + ": " + std::to_string(palette.colors.size()) + " colours, transparent " +
                       std::to_string(palette.transparent) + ", rectangle " + std::to_string(bounds.x) + "," +
                       std::to_string(bounds.y) + " " + std::to_string(bounds.width) + "x" +
                       std::to_string(bounds.height) + ", dither " + std::to_string(dither);
            };
            EXPECT_EQ(palette.indices(raster, bounds, dither),
                      literalIndices(palette, raster, bounds, dither))
                << describe();
            mapping.indices(raster, bounds, dither, exact);
            EXPECT_EQ(exact, literalIndices(palette, raster, bounds, dither, true))
                << "exact, " << describe();
            oneFrame.indices(raster, bounds, dither, exact);
            EXPECT_EQ(exact, literalIndices(palette, raster, bounds, dither, true))
                << "exact for one frame, " << describe();
        }
    }
}

// The index each mapping gives a single pixel.
std::array<int, 2> bothIndices(const GIFPalette& palette, const GIFRaster& pixel) {
    Indices exact;
    NearestMapping(palette).indices(pixel, {0, 0, 1, 1}, false, exact);
    return {palette.indices(pixel, {0, 0, 1, 1}, false).at(0), exact.at(0)};
}

TEST(MappingEquivalenceTest, RunsOfRepeatedPixelsMapLikeSinglePixels) {
    // 121 and 127 grey share a bucket but lie on either side of the midpoint of black and 250 grey, so
    // whichever comes first in a call decides the other; the alpha variants repeat a colour with another
    // alpha byte, opaque (150) or transparent (100, 0).
    const std::vector<std::array<uint8_t, 4>> pool{
        {121, 121, 121, 255}, {127, 127, 127, 255}, {121, 121, 121, 150}, {121, 121, 121, 100},
        {127, 127, 127, 0},   {9, 200, 30, 255},    {9, 200, 30, 0},      {250, 250, 250, 255},
    };
    const int64_t width = 23;
    const int64_t height = 40;
    Random random(7);
    GIFRaster raster{width, height, {}};
    while (static_cast<int64_t>(raster.pixels.size()) < 4 * width * height) {
        const auto& pixel = pool[random.next(static_cast<uint32_t>(pool.size()))];
        // Mostly short runs, so that every pair of pool pixels meets; now and then one up to three rows
        // long, which runs on past a row end.
        const uint32_t length = random.next(4) == 0 ? 1 + random.next(3 * width) : 1 + random.next(4);
        for (uint32_t n = length; n > 0; --n) {
            raster.pixels.insert(raster.pixels.end(), pixel.begin(), pixel.end());
        }
    }
    raster.pixels.resize(static_cast<size_t>(4 * width * height));

    const Colors greys{{0, 0, 0}, {250, 250, 250}, {10, 190, 40}};
    const std::vector<GIFRect> rectangles{{0, 0, width, height},
                                          {4, 2, 13, 7},
                                          {width - 1, 0, 1, height},
                                          {0, height - 1, width, 1},
                                          {6, 5, 1, 1}};
    expectLiteral({greys, false}, raster, rectangles, "opaque palette");
    expectLiteral({greys, true}, raster, rectangles, "transparent palette");
    expectLiteral({{RGB::black}, true}, raster, rectangles, "transparent entry only");

    // Every pixel the same: one lookup, then nothing but repeats.
    GIFRaster uniform{width, height, {}};
    for (int64_t i = 0; i < width * height; ++i) {
        uniform.pixels.insert(uniform.pixels.end(), {127, 127, 127, 255});
    }
    expectLiteral({greys, false}, uniform, rectangles, "uniform raster");
}

// A raster with two pixels in every bucket, with random low bits: every other pixel is the first of
// its bucket, in shuffled order, and the pixels between them revisit a bucket met earlier. In a plain
// mapping each first pixel runs a search that its neighbour's answer rarely settles, it sits beside a
// pixel that is already cached, and each revisit must take its bucket's first answer (with a full
// palette, entry 255 among them) even where another entry is nearer.
GIFRaster everyBucketTwice(uint64_t seed) {
    Random random(seed);
    std::vector<int> keys(32768);
    for (int key = 0; key < 32768; ++key) {
        keys[static_cast<size_t>(key)] = key;
    }
    for (size_t i = keys.size() - 1; i > 0; --i) {
        std::swap(keys[i], keys[random.next(static_cast<uint32_t>(i + 1))]);
    }
    GIFRaster raster{256, 256, {}};
    const auto add = [&](int key) {
        const auto component = [&](int shift) {
            return static_cast<uint8_t>(((key >> shift) & 31) << 3 | random.next(8));
        };
        raster.pixels.insert(raster.pixels.end(), {component(10), component(5), component(0), 255});
    };
    add(keys[0]);
    for (size_t i = 1; i < keys.size(); ++i) {
        add(keys[random.next(static_cast<uint32_t>(i))]);
        add(keys[i]);
    }
    add(keys[random.next(static_cast<uint32_t>(keys.size()))]);
    return raster;
}

// 2048 buckets met 24 times each, in shuffled order with random low bits: often enough that the exact
// mapping finds the entries of their whole buckets at once.
GIFRaster bucketsOften(uint64_t seed) {
    Random random(seed);
    std::vector<int> visits;
    for (int k = 0; k < 2048; ++k) {
        const auto key = static_cast<int>(random.next(32768));
        visits.insert(visits.end(), 24, key);
    }
    for (size_t i = visits.size() - 1; i > 0; --i) {
        std::swap(visits[i], visits[random.next(static_cast<uint32_t>(i + 1))]);
    }
    GIFRaster raster{256, static_cast<int64_t>(visits.size() / 256), {}};
    for (const int key : visits) {
        const auto component = [&](int shift) {
            return static_cast<uint8_t>(((key >> shift) & 31) << 3 | random.next(8));
        };
        raster.pixels.insert(raster.pixels.end(), {component(10), component(5), component(0), 255});
    }
    return raster;
}

TEST(MappingEquivalenceTest, SearchFindsTheEarliestNearestEntryInEveryBucket) {
    Random random(11);
    std::vector<std::pair<std::string, Colors>> palettes;

    Colors scattered;
    for (int i = 0; i < 256; ++i) {
        scattered.push_back({random.next(256), random.next(256), random.next(256)});
    }
    palettes.emplace_back("scattered", scattered);

    // Repeated colours: the earlier of two equal entries must win.
    Colors repeated;
    for (int i = 0; i < 256; ++i) {
        repeated.push_back(scattered[random.next(40)]);
    }
    palettes.emplace_back("repeated", repeated);

    // An even lattice: the many points halfway between entries are ties.
    Colors lattice;
    for (int64_t r = 0; r < 256; r += 50) {
        for (int64_t g = 0; g < 256; g += 50) {
            for (int64_t b = 0; b < 256; b += 40) {
                lattice.push_back({r, g, b});
            }
        }
    }
    palettes.emplace_back("lattice", lattice);

    // Entries crowded into one corner, so that most pixels lie far from all of them.
    Colors crowded;
    for (int i = 0; i < 200; ++i) {
        crowded.push_back({200 + random.next(56), random.next(30), 100 + random.next(20)});
    }
    palettes.emplace_back("crowded", crowded);

    // Entries of one red value, where ordering by red prunes nothing.
    Colors sameRed;
    for (int i = 0; i < 64; ++i) {
        sameRed.push_back({128, random.next(256), random.next(256)});
    }
    palettes.emplace_back("same red", sameRed);
    palettes.emplace_back("one colour", Colors{{77, 77, 77}});

    for (const GIFRaster& raster : {everyBucketTwice(5), bucketsOften(6)}) {
        const std::vector<GIFRect> rectangles{{0, 0, raster.width, raster.height}};
        for (const auto& [name, colors] : palettes) {
            expectLiteral({colors, false}, raster, rectangles, name);
            Colors withEntry{RGB::black};
            withEntry.insert(withEntry.end(), colors.begin(), colors.end() - (colors.size() == 256 ? 1 : 0));
            expectLiteral({withEntry, true}, raster, rectangles, name + " after the transparent entry");
        }
    }
}

TEST(MappingEquivalenceTest, TiesAcrossTheEdgeOfAColourCellGoToTheEarlierEntry) {
    // A pixel on the edge of a cell of 8, 32 or 64 levels, with two entries 12 levels away on either side
    // along one component: the one outside the cell is exactly as near as the one inside, and comes
    // first, so it must win even though no colour of the cell can be nearer to it.
    for (int64_t edge = 16; edge <= 240; edge += 8) {
        for (size_t component = 0; component < 3; ++component) {
            const auto colour = [&](int64_t value) {
                std::array<int64_t, 3> c{100, 100, 100};
                c[component] = value;
                return RGB{c[0], c[1], c[2]};
            };
            const auto pixel = [&](int64_t value) {
                const RGB c = colour(value);
                return GIFRaster{
                    1,
                    1,
                    {static_cast<uint8_t>(c.r), static_cast<uint8_t>(c.g), static_cast<uint8_t>(c.b), 255}};
            };
            // The first level of the upper cell, then the last level of the lower one.
            const GIFPalette fromBelow{{colour(edge - 12), colour(edge + 12)}, false};
            const GIFPalette fromAbove{{colour(edge + 11), colour(edge - 13)}, false};
            EXPECT_EQ(bothIndices(fromBelow, pixel(edge)), (std::array<int, 2>{0, 0}))
                << edge << " " << component;
            EXPECT_EQ(bothIndices(fromAbove, pixel(edge - 1)), (std::array<int, 2>{0, 0}))
                << edge - 1 << " " << component;
        }
    }

    // A grey pixel in one corner of a cell, an entry in the opposite corner and an earlier entry as far
    // beyond the pixel: the earlier one is exactly as near as the worst case of the later one over the
    // cell, which is the most an entry may lie from the cell and still be kept.
    const auto grey = [](int64_t v) { return RGB{v, v, v}; };
    const auto greyPixel = [](int64_t v) {
        const auto level = static_cast<uint8_t>(v);
        return GIFRaster{1, 1, {level, level, level, 255}};
    };
    for (const int64_t size : {8, 32, 64}) {
        for (int64_t low = 0; low < 256; low += size) {
            const int64_t high = low + size - 1;
            if (high + size - 1 < 256) {
                const GIFPalette beyondTop{{grey(high + size - 1), grey(low)}, false};
                EXPECT_EQ(bothIndices(beyondTop, greyPixel(high)), (std::array<int, 2>{0, 0}))
                    << size << " " << high;
            }
            if (low - size + 1 >= 0) {
                const GIFPalette beyondBottom{{grey(low - size + 1), grey(high)}, false};
                EXPECT_EQ(bothIndices(beyondBottom, greyPixel(low)), (std::array<int, 2>{0, 0}))
                    << size << " " << low;
            }
        }
    }
}

}  // namespace
