// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "encoder/ColorSearch.h"
#include "encoder/GIFPalette.h"
#include "encoder/GIFRaster.h"
#include "encoder/GIFRect.h"

// Maps pixels to the exact nearest entry of a palette (by squared distance, the earliest on ties), with
// what it learns of the palette kept for as long as it lives. Unlike GIFPalette::indices, whose bucket
// cache lets the first pixel of a 15-bit bucket decide for the whole bucket in each call, a colour maps
// to the same entry in every frame, so that an area that stays the same keeps its indices.
class NearestMapping {
public:
    // `fillAfter` (at least 1) is how many pixels of a 15-bit bucket are searched for one by one before
    // its every colour is found at once (below): a mapping that serves a few frames does better with more,
    // and one that serves a single frame best with kOneFrame, when every pixel is searched for.
    explicit NearestMapping(GIFPalette palette, uint32_t fillAfter = kFillAfter);

    // A frame meets 30 or so pixels of each bucket it holds, fewer distinct colours still, against the
    // 512 colours of a block.
    static constexpr uint32_t kOneFrame = UINT32_MAX;

    // The indices of the pixels of `bounds` (within `raster`) row by row in `out` (resized to fit): with a
    // transparent entry, pixels of alpha below 128 take 0 and no other pixel does. With `dither`, each
    // pixel's colour plus the Floyd–Steinberg error passed on to it is mapped. Throws TaskCancelled at
    // the start of a row when the running job has been cancelled, and std::invalid_argument when
    // `bounds` does not lie within `raster`.
    void indices(const GIFRaster& raster, const GIFRect& bounds, bool dither, std::vector<uint8_t>& out);

    // The index of the one pixel at `pixel` (four bytes, as in a raster), as indices() gives it.
    uint8_t index(const uint8_t* pixel) {
        return palette_.transparent && (pixel[3] < 128 || palette_.colors.size() < 2)
                   ? 0
                   : nearest(pixel[0], pixel[1], pixel[2]);
    }

    const GIFPalette& palette() const noexcept { return palette_; }

private:
    // The entry of every colour of a 15-bit bucket is found at once once fillAfter_ pixels of it were
    // met, and kept in a block of 512 (or, when they share one entry, as that entry alone): a pixel then
    // costs one look-up, however many entries lie near. Until then each searches the bucket's list, so
    // that the buckets of a few stray pixels cost no block.
    static constexpr size_t kBlock = 512;
    static constexpr uint32_t kShared = 0x80000000u;
    static constexpr uint32_t kCounting = 0x40000000u;
    static constexpr uint32_t kFillAfter = 16;

    uint8_t nearest(int r, int g, int b) {
        if (fillAfter_ == kOneFrame) {
            return static_cast<uint8_t>(frameSearch_->nearest(r, g, b, -1));
        }
        const auto bucket = static_cast<size_t>(
            bucketOf(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)));
        const uint32_t block = blockOf_[bucket];
        if (block & kShared) {
            return static_cast<uint8_t>(block);
        }
        if (block == 0 || (block & kCounting)) {
            return visit(bucket, r, g, b);
        }
        return blocks_[(block - 1) * kBlock + static_cast<size_t>((r & 7) << 6 | (g & 7) << 3 | (b & 7))];
    }

    // The entry of (r, g, b), in `bucket`, which has no block yet: counts the visit, and fills the
    // bucket's block or marks it shared when it is due.
    uint8_t visit(size_t bucket, int r, int g, int b);

    GIFPalette palette_;
    uint32_t fillAfter_;  // kOneFrame, or 1 ... kCounting - 1
    // Cells of 8 levels a side, a bucket each, whose candidate lists fill the blocks; for one frame,
    // cells of 16 instead, searched pixel by pixel, since few of their lists pay for being made finer.
    std::optional<colorsearch::Search<3>> search_;
    std::optional<colorsearch::Search<4>> frameSearch_;
    // Per bucket (RGB::bucket): 0 until met, kCounting | the pixels met while they are fewer than
    // fillAfter_, then kShared | the entry of all its colours, or 1 + the number of its block.
    std::vector<uint32_t> blockOf_;
    std::vector<uint8_t> blocks_;
};
