// SPDX-License-Identifier: GPL-3.0-or-later
#include "encoder/GIFRect.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "encoder/GIFRaster.h"

namespace {

// Copying the bytes avoids reading a uint32_t through a pointer that may not be aligned for it;
// the value serves only for equality, so byte order does not matter.
uint32_t pixelAt(const uint8_t* row, int64_t x) noexcept {
    uint32_t value;
    std::memcpy(&value, row + 4 * x, sizeof value);
    return value;
}

}  // namespace

// Bounds every pixel whose four bytes differ, alpha included: changes at (2, 1) and (5, 3) alone
// give {2, 1, 4, 3}.
GIFRect GIFRect::difference(const GIFRaster& next, const GIFRaster& from) {
    const int64_t width = next.width;
    const int64_t height = next.height;
    const auto bytes = static_cast<size_t>(4 * width * height);
    if (width < 0 || height < 0 || next.pixels.size() < bytes || from.pixels.size() < bytes) {
        throw std::invalid_argument("GIFRect::difference: the rasters do not have the same size");
    }
    int64_t minX = width;
    int64_t maxX = -1;
    int64_t minY = height;
    int64_t maxY = -1;
    const auto rowBytes = static_cast<size_t>(4 * width);
    for (int64_t y = 0; y < height; ++y) {
        const uint8_t* a = next.pixels.data() + static_cast<size_t>(y) * rowBytes;
        const uint8_t* b = from.pixels.data() + static_cast<size_t>(y) * rowBytes;
        // Most rows of an animation are unchanged; memcmp rejects them fastest.
        if (std::memcmp(a, b, rowBytes) == 0) {
            continue;
        }
        int64_t left = 0;
        // Needs no bound on x: memcmp has found a difference in this row, so the scan stops before
        // width, and the one from the right stops at left or earlier.
        while (pixelAt(a, left) == pixelAt(b, left)) {
            ++left;
        }
        int64_t right = width - 1;
        while (pixelAt(a, right) == pixelAt(b, right)) {
            --right;
        }
        minX = std::min(minX, left);
        maxX = std::max(maxX, right);
        minY = std::min(minY, y);
        // Rows come in ascending order, so the latest differing one is the lowest.
        maxY = y;
    }
    // Without a difference, or without pixels, the result is one pixel at the origin, so width and
    // height are never 0.
    if (maxX < 0) {
        return {0, 0, 1, 1};
    }
    return {minX, minY, maxX - minX + 1, maxY - minY + 1};
}
