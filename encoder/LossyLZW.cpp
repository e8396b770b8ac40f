// SPDX-License-Identifier: GPL-3.0-or-later
#include "encoder/LossyLZW.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "encoder/LZW.h"
#include "encoder/LZWCodes.h"

using lzw::BitWriter;
using lzw::kMaxCode;
using lzw::kMaxCodeBits;
using lzw::StringTable;

namespace {

// Codes indices as a GIF LZW stream and, where a string cannot be extended by a pixel's own index,
// looks for a near enough colour among the extensions that exist. The hash table answers the exact
// lookup and the tree lists a code's children for that search, so the two must be filled and
// cleared together. The setting becomes a tolerance, then a limit on squared distance; a limit of
// 0 hands the work to the plain coder.
constexpr uint16_t kNone = 0xFFFF;

// The strings of the table as a tree: each code's first child and next sibling, and its last index.
struct Tree {
    std::array<uint16_t, kMaxCode + 1> child;
    std::array<uint16_t, kMaxCode + 1> sibling;
    std::array<uint8_t, kMaxCode + 1> suffix;

    // Resetting `child` is enough, since add() writes a code's sibling and suffix before any list
    // leads to it.
    void clear() noexcept { child.fill(kNone); }

    void add(uint32_t prefix, uint32_t index, uint32_t code) noexcept {
        suffix[code] = static_cast<uint8_t>(index);
        // The new code becomes the head of its parent's list, so the old head must be saved before
        // it is overwritten.
        sibling[code] = child[prefix];
        child[prefix] = static_cast<uint16_t>(code);
        child[code] = kNone;
    }
};

}  // namespace

double lossyTolerance(int64_t lossy) noexcept {
    const double setting = static_cast<double>(std::clamp<int64_t>(lossy, 0, 100));
    return setting > 0 ? 0.5 + setting * (0.06 + setting * 0.0015) : 0.0;
}

int32_t lossyLimit(int64_t lossy) noexcept {
    const double tolerance = lossyTolerance(lossy);
    // A setting of 50 gives a tolerance of 7.25 and a limit of 473; a setting of 1 gives 0.5615
    // and 2, so only 0 or less turns the search off.
    return static_cast<int32_t>(std::floor(9 * tolerance * tolerance));
}

void lossyLzwCompress(std::span<uint8_t> indices, const GIFRaster& raster, const GIFRect& bounds,
                      const GIFPalette& palette, const uint32_t* shown, int64_t lossy, int minimumBits,
                      std::vector<uint8_t>& out) {
    const int32_t limit = lossyLimit(lossy);
    if (limit <= 0 || indices.empty()) {
        lzwCompress(indices, minimumBits, out);
        return;
    }
    std::array<std::array<int32_t, 3>, 256> colours{};
    for (size_t i = 0; i < std::min<size_t>(palette.colors.size(), 256); ++i) {
        colours[i] = {static_cast<int32_t>(palette.colors[i].r), static_cast<int32_t>(palette.colors[i].g),
                      static_cast<int32_t>(palette.colors[i].b)};
    }
    const bool transparent = palette.transparent;

    const uint32_t clearCode = 1u << minimumBits;
    const uint32_t endCode = clearCode + 1;
    const int firstWidth = minimumBits + 1;
    const size_t codes = indices.size() + indices.size() / (kMaxCode + 1 - (clearCode + 2)) + 4;
    const size_t start = out.size();
    out.resize(start + codes * kMaxCodeBits / 8 + 8);

    thread_local StringTable table;
    thread_local Tree tree;
    table.clear();
    tree.clear();
    BitWriter writer(out.data() + start);
    uint32_t next = clearCode + 2;
    int width = firstWidth;

    const uint8_t* const pixels = raster.pixels.data();
    int64_t x = 0;
    int64_t y = 0;
    const auto advance = [&] {
        if (++x == bounds.width) {
            x = 0;
            ++y;
        }
    };

    writer.put(clearCode, width);
    uint32_t prefix = indices[0];
    advance();
    // The position advances in the loop header so that the `continue` paths keep it in step with
    // i.
    for (size_t i = 1; i < indices.size(); ++i, advance()) {
        const uint32_t index = indices[i];
        const uint32_t key = (prefix << 8) | index;
        uint32_t slot = 0;
        const int code = table.find(key, slot);
        if (code >= 0) {
            prefix = static_cast<uint32_t>(code);
            continue;
        }
        const int64_t at = (bounds.y + y) * raster.width + bounds.x + x;
        const uint8_t* p = pixels + 4 * at;
        // A clear pixel stays clear; an opaque one written transparent shows the canvas, which is already
        // as near as the tolerance allows, so it takes only an entry no farther.
        const uint32_t under = shown != nullptr ? shown[at] : 0;
        // An opaque pixel written as index 0 is judged by the canvas colour under it, not by
        // palette entry 0; a canvas word of 0 offers no colour.
        const bool reused = transparent && index == 0 && p[3] >= 128 && under != 0;
        if ((!transparent || index != 0 || reused) && tree.child[prefix] != kNone) {
            const int32_t own =
                reused ? lossyDistance(p[0] - static_cast<int32_t>(under & 0xFF),
                                       p[1] - static_cast<int32_t>((under >> 8) & 0xFF),
                                       p[2] - static_cast<int32_t>((under >> 16) & 0xFF))
                       : lossyDistance(p[0] - colours[index][0], p[1] - colours[index][1], p[2] - colours[index][2]);
            // The extra 1 lets the strict comparison below accept a distance equal to the bound:
            // with an own distance of 27 and a limit of 473, best starts at 501 and 500 still
            // qualifies. Later ties lose, so the most recently added child wins.
            int32_t best = own + (reused ? 0 : limit) + 1;
            uint32_t chosen = kNone;
            for (uint32_t c = tree.child[prefix]; c != kNone; c = tree.sibling[c]) {
                const uint32_t k = tree.suffix[c];
                int32_t distance = 0;
                if (k == 0 && transparent) {
                    if (under == 0) {
                        continue;
                    }
                    distance = lossyDistance(p[0] - static_cast<int32_t>(under & 0xFF),
                                             p[1] - static_cast<int32_t>((under >> 8) & 0xFF),
                                             p[2] - static_cast<int32_t>((under >> 16) & 0xFF));
                } else {
                    distance =
                        lossyDistance(p[0] - colours[k][0], p[1] - colours[k][1], p[2] - colours[k][2]);
                }
                if (distance < best) {
                    best = distance;
                    chosen = c;
                }
            }
            if (chosen != kNone) {
                indices[i] = tree.suffix[chosen];
                prefix = chosen;
                continue;
            }
        }
        writer.put(prefix, width);
        // With 8-bit indices next starts at 258 and the width at 9; once next is 512, the code
        // after this one takes 10 bits.
        if (next == (1u << width) && width < kMaxCodeBits) {
            ++width;
        }
        // Code 4095 was the last one assigned, so the string just ended gets no entry and coding
        // restarts from an empty table.
        if (next > kMaxCode) {
            writer.put(clearCode, width);
            table.clear();
            tree.clear();
            next = clearCode + 2;
            width = firstWidth;
        } else {
            table.insert(slot, key, next);
            tree.add(prefix, index, next);
            ++next;
        }
        // Codes below the clear code are the single indices themselves, so the new string starts
        // as its own code.
        prefix = index;
    }
    writer.put(prefix, width);
    if (next == (1u << width) && width < kMaxCodeBits) {
        ++width;
    }
    writer.put(endCode, width);
    out.resize(start + writer.finish());
}
