// SPDX-License-Identifier: GPL-3.0-or-later
#include "encoder/NearestMapping.h"

#include <algorithm>
#include <utility>

#include "encoder/Cancellation.h"

NearestMapping::NearestMapping(GIFPalette palette)
    : palette_(std::move(palette)),
      search_(palette_.colors, palette_.transparent ? 1 : 0),
      blockOf_(kBucketCount, 0) {}

uint8_t NearestMapping::nearest(int r, int g, int b) {
    const auto bucket = static_cast<size_t>(
        bucketOf(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)));
    uint32_t block = blockOf_[bucket];
    if (block == 0 && search_.only(r, g, b) >= 0) {
        block = kShared | static_cast<uint32_t>(search_.only(r, g, b));
        blockOf_[bucket] = block;
    } else if (block == 0) {
        const size_t start = blocks_.size();
        blocks_.resize(start + kBlock);
        uint8_t* const entries = blocks_.data() + start;
        const int red = r & ~7;
        const int green = g & ~7;
        const int blue = b & ~7;
        bool shared = true;
        for (size_t i = 0; i < kBlock; ++i) {
            const auto step = static_cast<int>(i);
            entries[i] = static_cast<uint8_t>(
                search_.nearestInShortList(red + (step >> 6), green + ((step >> 3) & 7), blue + (step & 7)));
            shared = shared && entries[i] == entries[0];
        }
        if (shared) {
            block = kShared | entries[0];
            blocks_.resize(start);
        } else {
            block = static_cast<uint32_t>(start / kBlock) + 1;
        }
        blockOf_[bucket] = block;
    }
    if (block & kShared) {
        return static_cast<uint8_t>(block);
    }
    return blocks_[(block - 1) * kBlock + static_cast<size_t>((r & 7) << 6 | (g & 7) << 3 | (b & 7))];
}

void NearestMapping::indices(const GIFRaster& raster, const GIFRect& bounds, bool dither,
                             std::vector<uint8_t>& out) {
    colorsearch::checkBounds(raster, bounds, "NearestMapping::indices");
    const int64_t width = bounds.width;
    const int64_t height = bounds.height;
    out.resize(static_cast<size_t>(width * height));
    uint8_t* const target = out.data();
    const bool transparent = palette_.transparent;
    if ((transparent ? 1u : 0u) >= palette_.colors.size()) {
        for (int64_t y = 0; y < height; ++y) {
            checkCancellation();
            std::fill_n(target + y * width, width, uint8_t{0});
        }
        return;
    }
    if (dither) {
        colorsearch::diffuse(raster, bounds, palette_.colors, transparent, target,
                             [this](int r, int g, int b) { return nearest(r, g, b); });
        return;
    }
    // A pixel that repeats the one before takes its index without a look-up.
    const uint8_t* const pixels = raster.pixels.data();
    uint32_t previous = 0;
    uint8_t index = 0;
    bool started = false;
    for (int64_t y = 0; y < height; ++y) {
        checkCancellation();
        const uint8_t* p = pixels + 4 * ((bounds.y + y) * raster.width + bounds.x);
        uint8_t* const row = target + y * width;
        for (int64_t x = 0; x < width; ++x, p += 4) {
            const uint32_t word = colorsearch::pixelWord(p);
            if (word != previous || !started) {
                started = true;
                previous = word;
                index = transparent && colorsearch::transparentWord(word) ? 0 : nearest(p[0], p[1], p[2]);
            }
            row[x] = index;
        }
    }
}
