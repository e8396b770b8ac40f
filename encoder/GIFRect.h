// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

struct GIFRaster;

// An integer rectangle of canvas pixels.
struct GIFRect {
    int64_t x = 0;
    int64_t y = 0;
    int64_t width = 0;
    int64_t height = 0;

    // Bounding box of the pixels whose four RGBA bytes differ between `next` and `from`, or (0, 0, 1, 1)
    // when none differ. Both rasters must have the same size; `next`'s width and height are used.
    // Throws std::invalid_argument when either raster's pixels are too short for that size.
    static GIFRect difference(const GIFRaster& next, const GIFRaster& from);

    friend constexpr bool operator==(const GIFRect&, const GIFRect&) = default;
};
