// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/FrameChanges.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <tuple>
#include <utility>

#include "encoder/GIFEncoder.h"

namespace {

constexpr double kSmallSide = 320;
// A pixel that changes by fewer levels than this (the noise of a still picture) usually keeps its palette
// entry, which reuse then shows as it is.
constexpr int kMovedLevels = 6;

bool samePixel(const GIFRaster& a, const GIFRaster& b, size_t i) {
    return std::memcmp(a.pixels.data() + 4 * i, b.pixels.data() + 4 * i, 4) == 0;
}

// Whether two pixels differ by more than `levels` in a component.
int far(const uint8_t* p, const uint8_t* q, int levels = kMovedLevels) {
    int result = 0;
    for (int c = 0; c < 4; ++c) {
        const int d = p[c] - q[c];
        result |= static_cast<int>(d > levels) | static_cast<int>(d < -levels);
    }
    return result;
}

// Four pixels of a raster, and their four words.
using Bytes = uint8_t __attribute__((vector_size(16)));
using Words = uint32_t __attribute__((vector_size(16)));

Bytes fourAt(const uint8_t* p) {
    Bytes bytes;
    std::memcpy(&bytes, p, sizeof bytes);
    return bytes;
}

// |a − b| of each component of four pixels.
Bytes differenceOf(Bytes a, Bytes b) {
    const auto above = reinterpret_cast<Bytes>(a > b);
    return ((a - b) & above) | ((b - a) & ~above);
}

// far() of four pixels at once, from their differenceOf(): all ones in the word of each pixel that
// differs by more than `levels`.
Words farFour(Bytes difference, Bytes levels) {
    const auto over = reinterpret_cast<Words>(difference > levels);
    return reinterpret_cast<Words>(over != Words{});
}

// The pixels of `rect` that differ between `a` and `b` by more than kMovedLevels in a component, and
// those that differ by less (faintly).
std::pair<int64_t, int64_t> moved(const GIFRaster& a, const GIFRaster& b, const GIFRect& rect) {
    const Bytes levels = Bytes{} + static_cast<uint8_t>(kMovedLevels);
    int64_t count = 0;
    int64_t changed = 0;
    for (int64_t y = rect.y; y < rect.y + rect.height; ++y) {
        const uint8_t* p = a.pixels.data() + 4 * (y * a.width + rect.x);
        const uint8_t* q = b.pixels.data() + 4 * (y * b.width + rect.x);
        Words row{};
        Words any{};
        int64_t x = 0;
        for (; x + 4 <= rect.width; x += 4, p += 16, q += 16) {
            const Bytes difference = differenceOf(fourAt(p), fourAt(q));
            row -= farFour(difference, levels);  // all ones is −1
            any -= farFour(difference, Bytes{});
        }
        count += row[0] + row[1] + row[2] + row[3];
        changed += any[0] + any[1] + any[2] + any[3];
        for (; x < rect.width; ++x, p += 4, q += 4) {
            count += far(p, q);
            changed += far(p, q, 0);
        }
    }
    return {count, changed - count};
}

}  // namespace

namespace FrameChanges {

SmallCanvas smallCanvas(int64_t width, int64_t height) {
    const double longer = static_cast<double>(std::max<int64_t>({width, height, 1}));
    const double scale = std::min(1.0, kSmallSide / longer);
    if (scale >= 1) {
        return {std::max<int64_t>(width, 1), std::max<int64_t>(height, 1), 1.0};
    }
    return {std::max<int64_t>(1, std::llround(static_cast<double>(width) * scale)),
            std::max<int64_t>(1, std::llround(static_cast<double>(height) * scale)), scale};
}

GIFFrame onSmallCanvas(const GIFFrame& frame, double scale) {
    GIFFrame small = frame;
    // A picture fitted, filled or stretched is placed by its shape alone: left at its own size, it is
    // placed on the same small canvas the same way whatever the canvas's full size.
    if (frame.fit == GIFFit::original) {
        small.size.width *= scale;
        small.size.height *= scale;
    }
    small.x *= scale;
    small.y *= scale;
    return small;
}

std::vector<Change> changes(int64_t n, const std::function<GIFRaster(int64_t)>& draw,
                            const std::function<bool(int64_t)>& samePicture, bool following, bool transparent,
                            bool dither, const Seen& seen, bool countMoved) {
    std::vector<Change> result;
    if (n < 1) {
        return result;
    }
    result.reserve(static_cast<size_t>(n));
    // The canvas the writer shows before a frame is the frame before it, unless that one was cleared.
    GIFRaster previous;
    bool shown = false;
    GIFRaster current = draw(0);
    for (int64_t i = 0; i < n; ++i) {
        std::optional<GIFRaster> next;
        if (i + 1 < n) {
            next = samePicture(i + 1) ? current : draw(i + 1);
        }
        const GIFRaster* ahead = following && next ? &*next : nullptr;
        const GIFLayout layout =
            GIFEncoder::layout(current, ahead, shown ? &previous : nullptr, transparent, dither);
        Change change{layout.bounds, layout.bounds == GIFRect{0, 0, current.width, current.height}, false};
        change.repeat =
            shown && !change.whole && layout.bounds == GIFRect{0, 0, 1, 1} && samePixel(current, previous, 0);
        if (countMoved && shown && !change.repeat) {
            std::tie(change.moved, change.faint) = moved(previous, current, change.rect);
        } else if (countMoved && !change.repeat) {
            change.moved = change.rect.width * change.rect.height;
        }
        result.push_back(change);
        if (seen && i > 0) {
            seen(i, previous, current, change);
        }
        shown = !layout.restore;
        previous = std::move(current);
        if (next) {
            current = std::move(*next);
        }
    }
    return result;
}

GIFRaster settled(const GIFRaster& before, const GIFRaster& now, double scale) {
    const int levels = std::min<int>(
        255, scale > 0 && scale < 1 ? static_cast<int>(std::lround(kMovedLevels / scale)) : kMovedLevels);
    const Bytes fourLevels = Bytes{} + static_cast<uint8_t>(levels);
    GIFRaster result = now;
    const size_t size = std::min(result.pixels.size(), before.pixels.size()) / 4 * 4;
    uint8_t* const out = result.pixels.data();
    const uint8_t* const old = before.pixels.data();
    size_t i = 0;
    for (; i + 16 <= size; i += 16) {
        const Bytes was = fourAt(old + i);
        const Bytes is = fourAt(out + i);
        const auto keep = reinterpret_cast<Bytes>(farFour(differenceOf(is, was), fourLevels));  // the pixels that moved
        const Bytes four = (is & keep) | (was & ~keep);
        std::memcpy(out + i, &four, sizeof four);
    }
    for (; i < size; i += 4) {
        if (!far(old + i, out + i, levels)) {
            std::memcpy(out + i, old + i, 4);
        }
    }
    return result;
}

GIFRect toCanvas(const GIFRect& rect, double scale, int64_t width, int64_t height) {
    if (scale >= 1) {
        return rect;
    }
    const auto x0 =
        std::max<int64_t>(0, static_cast<int64_t>(std::floor(static_cast<double>(rect.x) / scale)) - 1);
    const auto y0 =
        std::max<int64_t>(0, static_cast<int64_t>(std::floor(static_cast<double>(rect.y) / scale)) - 1);
    const auto x1 = std::min<int64_t>(
        width, static_cast<int64_t>(std::ceil(static_cast<double>(rect.x + rect.width) / scale)) + 1);
    const auto y1 = std::min<int64_t>(
        height, static_cast<int64_t>(std::ceil(static_cast<double>(rect.y + rect.height) / scale)) + 1);
    return {x0, y0, std::max<int64_t>(1, x1 - x0), std::max<int64_t>(1, y1 - y0)};
}

}  // namespace FrameChanges
