// SPDX-License-Identifier: GPL-3.0-or-later
// The colour mapping's internals, shared by GIFPalette::indices and NearestMapping: the nearest-entry
// search and the error diffusion.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "encoder/Cancellation.h"
#include "encoder/Color.h"
#include "encoder/GIFRaster.h"
#include "encoder/GIFRect.h"

namespace colorsearch {

// Nearest palette entry by squared distance, the earliest on ties. The colour cube is cut into cells of
// 2^kShift levels a side, and each cell met keeps the entries that can be nearest to some colour in it:
// those no farther from the cell than the least worst case of any entry (the largest distance from the
// cell to that entry, over the cell's colours). Every other entry is strictly farther than that one from
// every colour of the cell, so it can neither win nor tie. A list is made on first need and ordered by
// distance from the cell, so that a scan ends once no entry left can reach the best distance found.
// The answer does not depend on kShift: coarse cells cost less to make, fine ones less to scan.
template <int kShift>
class Search {
public:
    Search(const std::vector<RGB>& colors, size_t first) : cells_(size_t{1} << (3 * kBits)) {
        const size_t count = std::min<size_t>(colors.size(), 256);
        for (size_t i = first; i < count; ++i) {
            all_.push_back({0, static_cast<uint8_t>(colors[i].r), static_cast<uint8_t>(colors[i].g),
                            static_cast<uint8_t>(colors[i].b), static_cast<uint8_t>(i)});
        }
        byIndex_.resize(count);
        for (const Candidate& c : all_) {
            byIndex_[c.index] = c;
        }
    }

    // Only called with at least one entry. `hint`, a palette index of a searchable entry or -1, is a
    // guess that ends the scan sooner when it is near; it never changes the result.
    int nearest(int r, int g, int b, int hint) {
        Span& list = cells_[static_cast<size_t>((r >> kShift) << (2 * kBits) | (g >> kShift) << kBits |
                                                (b >> kShift))];
        if (list.count == 0) {
            list = build(r, g, b);
        }
        const Candidate* const candidates = pool_.data() + list.begin;
        // Keys of squared distance × 256 + index: the least key is the earliest of the nearest entries.
        // The first kPadded are compared without branches: most lists are that short.
        int best = std::min(std::min(key(candidates[0], r, g, b), key(candidates[1], r, g, b)),
                            std::min(key(candidates[2], r, g, b), key(candidates[3], r, g, b)));
        if (hint >= 0) {
            best = std::min(best, key(byIndex_[static_cast<size_t>(hint)], r, g, b));
        }
        for (uint32_t k = kPadded; k < list.count && candidates[k].floor <= best; ++k) {
            best = std::min(best, key(candidates[k], r, g, b));
        }
        return best & 0xFF;
    }

    // The entry nearest to every colour of the cell of (r, g, b) when there is one such, else -1.
    int only(int r, int g, int b) {
        Span& list = cells_[static_cast<size_t>((r >> kShift) << (2 * kBits) | (g >> kShift) << kBits |
                                                (b >> kShift))];
        if (list.count == 0) {
            list = build(r, g, b);
        }
        return list.count == 1 ? pool_[list.begin].index : -1;
    }

private:
    static constexpr int kBits = 8 - kShift;
    static constexpr uint32_t kPadded = 4;  // entries that a list's storage holds at least

    // An entry, with the least key any colour of the cell whose list holds it can have with it (its
    // least squared distance from the cell × 256).
    struct Candidate {
        int32_t floor;
        uint8_t r, g, b, index;
    };
    // A cell's list in pool_; never empty once made.
    struct Span {
        uint32_t begin = 0;
        uint32_t count = 0;
    };

    static int key(const Candidate& c, int r, int g, int b) noexcept {
        const int dr = r - c.r;
        const int dg = g - c.g;
        const int db = b - c.b;
        return (dr * dr + dg * dg + db * db) << 8 | c.index;
    }

    // The list of the cell holding (r, g, b), made from the lists of the coarser cells that hold it.
    Span build(int r, int g, int b) {
        const Candidate* from = all_.data();
        size_t count = all_.size();
        for (Level& level : levels_) {
            const int bits = 8 - level.shift;
            Span& span = level.cells[static_cast<size_t>((r >> level.shift) << (2 * bits) |
                                                         (g >> level.shift) << bits | (b >> level.shift))];
            if (span.count == 0) {
                span = buildFrom(from, count, level.shift, r, g, b, level.pool, false);
            }
            from = level.pool.data() + span.begin;
            count = span.count;
        }
        return buildFrom(from, count, kShift, r, g, b, pool_);
    }

    // The list, appended to `pool`, of the entries among from[0, count) that can be nearest to a colour
    // of the cell of 2^shift levels holding (r, g, b); in order of floor when `sorted`, which a list
    // that only lists for finer cells need not be.
    Span buildFrom(const Candidate* from, size_t count, int shift, int r, int g, int b,
                   std::vector<Candidate>& pool, bool sorted = true) {
        const int last = (1 << shift) - 1;  // the cell spans low ... low + last in each component
        const int lowR = r >> shift << shift;
        const int lowG = g >> shift << shift;
        const int lowB = b >> shift << shift;
        // Squared distances from each entry to the nearest and the farthest colour of the cell, without
        // branches: d is the entry's offset from the cell's low corner in one component.
        const auto gap = [last](int d) { return std::max(std::max(-d, d - last), 0); };
        const auto reach = [last](int d) { return std::max(d, last - d); };
        floors_.resize(count);
        int* const floors = floors_.data();
        int worst = INT32_MAX;
        for (size_t i = 0; i < count; ++i) {
            const int dr = from[i].r - lowR;
            const int dg = from[i].g - lowG;
            const int db = from[i].b - lowB;
            const int nearR = gap(dr);
            const int nearG = gap(dg);
            const int nearB = gap(db);
            const int farR = reach(dr);
            const int farG = reach(dg);
            const int farB = reach(db);
            floors[i] = nearR * nearR + nearG * nearG + nearB * nearB;
            worst = std::min(worst, farR * farR + farG * farG + farB * farB);
        }
        const auto start = static_cast<uint32_t>(pool.size());
        pool.resize(start + count);
        Candidate* const kept = pool.data() + start;
        size_t size = 0;
        for (size_t i = 0; i < count; ++i) {
            kept[size] = from[i];
            kept[size].floor = floors[i] << 8;
            size += floors[i] <= worst ? 1 : 0;
        }
        pool.resize(start + size);
        // The order of equal floors does not matter.
        if (sorted) {
            std::sort(pool.begin() + start, pool.end(),
                      [](const Candidate& a, const Candidate& z) { return a.floor < z.floor; });
            // Copies of the first entry after a short list, which nearest() compares at no cost to the
            // result.
            if (size > 0 && size < kPadded) {
                const Candidate first = pool[start];
                pool.resize(start + kPadded, first);
            }
        }
        return {start, static_cast<uint32_t>(start + size) - start};
    }

    std::vector<Candidate> all_;
    std::vector<Candidate> byIndex_;
    std::vector<Candidate> pool_;
    std::vector<int> floors_;
    std::vector<Span> cells_;
    // Coarser cells whose lists the finer lists are made from, coarsest first: cells of 64 levels, and
    // of 32 and 16 for fine cells. An entry left out of a large cell's list is strictly farther than another
    // from every colour of that cell, so also of the cells inside it, and the least worst case of those
    // is among the entries kept: each list holds what the finer ones need. Their order does not matter.
    struct Level {
        int shift;
        std::vector<Span> cells;
        std::vector<Candidate> pool;
    };
    static std::vector<Level> makeLevels() {
        std::vector<Level> levels;
        for (const int shift : {6, 5, 4}) {
            if (shift > kShift) {
                levels.push_back({shift, std::vector<Span>(size_t{1} << (3 * (8 - shift))), {}});
            }
        }
        return levels;
    }
    std::vector<Level> levels_ = makeLevels();
};

// The four bytes of a pixel as one word, red in the low byte, whatever the machine's byte order.
inline uint32_t pixelWord(const uint8_t* p) noexcept {
    if constexpr (std::endian::native == std::endian::little) {
        uint32_t word;
        std::memcpy(&word, p, sizeof word);
        return word;
    } else {
        return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
    }
}

// Two pixels' words, the first in the low half.
inline uint64_t pairWord(const uint8_t* p) noexcept {
    if constexpr (std::endian::native == std::endian::little) {
        uint64_t pair;
        std::memcpy(&pair, p, sizeof pair);
        return pair;
    } else {
        return uint64_t{pixelWord(p)} | uint64_t{pixelWord(p + 4)} << 32;
    }
}

// Whether a pixel word's alpha byte is below 128.
inline bool transparentWord(uint32_t word) noexcept {
    return word < 0x80000000u;
}

// Throws std::invalid_argument, naming `caller`, unless `bounds` lies within `raster` and its pixels
// cover its size.
inline void checkBounds(const GIFRaster& raster, const GIFRect& bounds, const char* caller) {
    if (bounds.x < 0 || bounds.y < 0 || bounds.width < 0 || bounds.height < 0 ||
        bounds.x + bounds.width > raster.width || bounds.y + bounds.height > raster.height ||
        static_cast<int64_t>(raster.pixels.size()) < 4 * raster.width * raster.height) {
        throw std::invalid_argument(std::string(caller) + ": the rectangle does not lie within the raster");
    }
}

// The level nearest to `sixteenths` / 16, halves away from zero, clamped to 0...255. Every negative
// value ends at 0, so rounding halves up instead gives the same result.
inline int levelOf(int32_t sixteenths) noexcept {
    return std::clamp((sixteenths + 8) >> 4, 0, 255);
}

// Floyd–Steinberg error diffusion over `bounds` (within `raster`) into `target`, row by row: each pixel's
// colour plus the error passed on to it is mapped by `nearest(r, g, b)` to an index of `colors`. With
// `skipTransparent`, pixels of alpha below 128 take index 0 and pass on nothing. Throws TaskCancelled
// at the start of a row when the running job has been cancelled.
template <typename Nearest>
void diffuse(const GIFRaster& raster, const GIFRect& bounds, const std::vector<RGB>& colors,
             bool skipTransparent, uint8_t* target, Nearest&& nearest) {
    const int64_t width = bounds.width;
    const int64_t height = bounds.height;
    const uint8_t* const pixels = raster.pixels.data();
    const int64_t stride = raster.width;
    std::array<std::array<int, 3>, 256> table{};
    for (size_t i = 0; i < std::min<size_t>(colors.size(), table.size()); ++i) {
        table[i] = {static_cast<int>(colors[i].r), static_cast<int>(colors[i].g),
                    static_cast<int>(colors[i].b)};
    }
    // Two error rows of width + 2 entries, three components each. Entry x + 1 holds column x's error;
    // the margins at 0 and width + 1 swallow what is pushed past the edges. Errors are kept in
    // sixteenths of a level: every error term is a colour difference times 1, 3, 5 or 7 over 16, so
    // integers hold the same values that floating point would, exactly, and a level is rounded from
    // its sixteenths without conversions on the pixel-to-pixel chain.
    const auto rowLength = static_cast<size_t>(3 * (width + 2));
    std::vector<int32_t> errorRows(2 * rowLength, 0);
    int32_t* current = errorRows.data();
    int32_t* next = current + rowLength;
    for (int64_t y = 0; y < height; ++y) {
        checkCancellation();
        const uint8_t* p = pixels + 4 * ((bounds.y + y) * stride + bounds.x);
        uint8_t* const row = target + y * width;
        // Registers carry what a pixel passes on: 7e to the pixel on its right (carry), and the two
        // entries of the next row that later pixels still add to: the one below it (5e and 1e from its
        // left neighbours so far) and the one below right (1e). The entry below left is final once the
        // pixel has added its 3e, so it is stored then, once, instead of read and written three times.
        int32_t carryR = 0, carryG = 0, carryB = 0;
        int32_t belowR = 0, belowG = 0, belowB = 0;
        int32_t belowRightR = 0, belowRightG = 0, belowRightB = 0;
        for (int64_t x = 0; x < width; ++x, p += 4) {
            int32_t* const belowLeft = next + 3 * x;
            if (skipTransparent && p[3] < 128) {
                // A transparent pixel passes on nothing.
                row[x] = 0;
                belowLeft[0] = belowR;
                belowLeft[1] = belowG;
                belowLeft[2] = belowB;
                belowR = belowRightR;
                belowG = belowRightG;
                belowB = belowRightB;
                belowRightR = belowRightG = belowRightB = 0;
                carryR = carryG = carryB = 0;
                continue;
            }
            const int32_t* const above = current + 3 * (x + 1);
            const int r = levelOf(16 * p[0] + above[0] + carryR);
            const int g = levelOf(16 * p[1] + above[1] + carryG);
            const int b = levelOf(16 * p[2] + above[2] + carryB);
            const int index = nearest(r, g, b);
            row[x] = static_cast<uint8_t>(index);
            const auto& chosen = table[static_cast<size_t>(index)];
            const int32_t er = r - chosen[0];
            const int32_t eg = g - chosen[1];
            const int32_t eb = b - chosen[2];
            carryR = 7 * er;
            carryG = 7 * eg;
            carryB = 7 * eb;
            belowLeft[0] = belowR + 3 * er;
            belowLeft[1] = belowG + 3 * eg;
            belowLeft[2] = belowB + 3 * eb;
            belowR = belowRightR + 5 * er;
            belowG = belowRightG + 5 * eg;
            belowB = belowRightB + 5 * eb;
            belowRightR = er;
            belowRightG = eg;
            belowRightB = eb;
        }
        int32_t* const end = next + 3 * width;
        end[0] = belowR;
        end[1] = belowG;
        end[2] = belowB;
        end[3] = belowRightR;
        end[4] = belowRightG;
        end[5] = belowRightB;
        std::swap(current, next);
    }
}

}  // namespace colorsearch
