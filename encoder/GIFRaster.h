// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

#include "encoder/Color.h"

class Histogram;

// One frame's pixels: width × height RGBA pixels, rows from the top, 4 bytes each. Pixels with alpha
// of 128 or more hold straight colour; alpha below 128 counts as transparent.
struct GIFRaster {
    int64_t width = 0;
    int64_t height = 0;
    std::vector<uint8_t> pixels;

    // Colour of pixel index i (y × width + x), alpha ignored.
    RGB color(int64_t i) const noexcept {
        const uint8_t* p = pixels.data() + 4 * i;
        return {p[0], p[1], p[2]};
    }

    // Bucket histogram of the opaque pixels among at most `limit` pixel indices visited with an even
    // step (every index when the raster holds fewer than 2 × limit pixels); a limit below 1 counts as 1.
    // Throws std::invalid_argument when `pixels` is shorter than width × height × 4 bytes.
    Histogram histogram(int64_t limit = 100000) const;
};
