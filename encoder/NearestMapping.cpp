// SPDX-License-Identifier: GPL-3.0-or-later
#include "encoder/NearestMapping.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "encoder/Cancellation.h"

NearestMapping::NearestMapping(GIFPalette palette, uint32_t fillAfter)
    : palette_(std::move(palette)),
      fillAfter_(fillAfter == kOneFrame ? kOneFrame : std::clamp<uint32_t>(fillAfter, 1, kCounting - 1)),
      blockOf_(fillAfter_ == kOneFrame ? 0 : kBucketCount, 0) {
    const size_t first = palette_.transparent ? 1 : 0;
    if (fillAfter_ == kOneFrame) {
        frameSearch_.emplace(palette_.colors, first);
    } else {
        search_.emplace(palette_.colors, first);
    }
}

uint8_t NearestMapping::visit(size_t bucket, int r, int g, int b) {
    uint32_t& block = blockOf_[bucket];
    if (block == 0) {
        if (const int only = search_->only(r, g, b); only >= 0) {
            block = kShared | static_cast<uint32_t>(only);
            return static_cast<uint8_t>(only);
        }
    }
    const uint32_t met = (block & ~kCounting) + 1;
    if (met < fillAfter_) {
        block = kCounting | met;
        return static_cast<uint8_t>(search_->nearest(r, g, b, -1));
    }
    const size_t start = blocks_.size();
    blocks_.resize(start + kBlock);
    uint8_t* const entries = blocks_.data() + start;
    const int red = r & ~7;
    const int green = g & ~7;
    const int blue = b & ~7;
    bool shared = true;
    int hint = -1;  // the colour before's entry, usually this one's too
    for (size_t i = 0; i < kBlock; ++i) {
        const auto step = static_cast<int>(i);
        hint = search_->nearest(red + (step >> 6), green + ((step >> 3) & 7), blue + (step & 7), hint);
        entries[i] = static_cast<uint8_t>(hint);
        shared = shared && entries[i] == entries[0];
    }
    const uint8_t entry = entries[shared ? 0 : static_cast<size_t>((r & 7) << 6 | (g & 7) << 3 | (b & 7))];
    if (shared) {
        block = kShared | entry;
        blocks_.resize(start);
    } else {
        block = static_cast<uint32_t>(start / kBlock) + 1;
    }
    return entry;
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
    const uint8_t* const pixels = raster.pixels.data();
    // At the start the complement of the first pixel, so that it differs.
    uint32_t previous = height > 0 && width > 0
                            ? ~colorsearch::pixelWord(pixels + 4 * (bounds.y * raster.width + bounds.x))
                            : 0;
    if (fillAfter_ == kOneFrame) {
        // A search of the cell's list per pixel, its lists made as they are met, but for colours met
        // shortly before: a video frame repeats most of its colours, though seldom next to each other.
        // Slots of the colours last met, by hash: the colour above its entry. Every slot starts with a
        // colour that does not hash to it: black, which hashes to slot 0, and there red 1.
        constexpr int kSlotBits = 16;
        const auto slotOf = [](uint32_t colour) { return (colour * 0x9E3779B1u) >> (32 - kSlotBits); };
        std::vector<uint32_t> met(size_t{1} << kSlotBits, 0);
        met[slotOf(0)] = 1u << 8;
        int found = 0;
        for (int64_t y = 0; y < height; ++y) {
            checkCancellation();
            const uint8_t* const p = pixels + 4 * ((bounds.y + y) * raster.width + bounds.x);
            uint8_t* const row = target + y * width;
            for (int64_t x = 0; x < width; ++x) {
                const uint8_t* const q = p + 4 * x;
                const uint32_t word = colorsearch::pixelWord(q);
                if (word != previous) {
                    previous = word;
                    if (transparent && colorsearch::transparentWord(word)) {
                        found = 0;
                    } else {
                        const uint32_t colour = word & 0xFFFFFFu;
                        uint32_t& slot = met[slotOf(colour)];
                        if (slot >> 8 == colour) {
                            found = static_cast<int>(slot & 0xFF);
                        } else {
                            found = frameSearch_->nearest(q[0], q[1], q[2], -1);
                            slot = colour << 8 | static_cast<uint32_t>(found);
                        }
                    }
                }
                row[x] = static_cast<uint8_t>(found);
            }
        }
        return;
    }
    // A pixel that repeats the one before takes its index without a look-up. The tables are read
    // through locals, which the byte stores cannot alias, and taken again only when a bucket is filled.
    const uint32_t* const blockOf = blockOf_.data();
    const uint8_t* blocks = blocks_.data();
    uint8_t index = 0;
    for (int64_t y = 0; y < height; ++y) {
        checkCancellation();
        const uint8_t* const p = pixels + 4 * ((bounds.y + y) * raster.width + bounds.x);
        uint8_t* const row = target + y * width;
        int64_t x = 0;
        while (x < width) {
            const uint8_t* const q = p + 4 * x;
            const uint32_t word = colorsearch::pixelWord(q);
            if (word != previous) {
                previous = word;
                if (transparent && colorsearch::transparentWord(word)) {
                    index = 0;
                } else {
                    const auto bucket = static_cast<size_t>(bucketOf(q[0], q[1], q[2]));
                    const uint32_t block = blockOf[bucket];
                    if (block & kShared) {
                        index = static_cast<uint8_t>(block);
                    } else if (block == 0 || (block & kCounting)) {
                        index = visit(bucket, q[0], q[1], q[2]);
                        blocks = blocks_.data();
                    } else {
                        index = blocks[(block - 1) * kBlock +
                                       static_cast<size_t>((q[0] & 7) << 6 | (q[1] & 7) << 3 | (q[2] & 7))];
                    }
                }
                row[x++] = index;
                continue;
            }
            // A repeat usually starts a run: four pixels at a time while it lasts.
            const uint64_t pair = uint64_t{previous} << 32 | previous;
            const uint32_t quad = index * 0x01010101u;
            while (x + 4 <= width && ((colorsearch::pairWord(p + 4 * x) ^ pair) |
                                      (colorsearch::pairWord(p + 4 * x + 8) ^ pair)) == 0) {
                std::memcpy(row + x, &quad, sizeof quad);
                x += 4;
            }
            while (x < width && colorsearch::pixelWord(p + 4 * x) == previous) {
                row[x++] = index;
            }
        }
    }
}
