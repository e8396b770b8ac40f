// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "platform/Geometry.h"

// One of the eight axis-aligned orientations of a picture (quarter turns, optionally mirrored), as the
// 2 × 2 part of (x, y) → (a·x + c·y, b·x + d·y) in coordinates with y downward. Each entry is −1, 0 or 1.
struct Orientation {
    int a = 1, b = 0, c = 0, d = 1;

    // The orientation nearest to a display matrix of nine 16.16/2.30 fixed-point entries in FFmpeg's
    // (and QuickTime's) row order; identity for nullptr or a degenerate matrix.
    static Orientation fromDisplayMatrix(const int32_t* matrix) noexcept;

    // True for quarter turns, whose upright picture has width and height swapped.
    bool swapsAxes() const noexcept { return a == 0; }

    // Size of a width × height picture once turned upright.
    SizeF upright(SizeF size) const noexcept { return swapsAxes() ? SizeF{size.height, size.width} : size; }

    // The turn as an affine transform of a picture of `size`, translated so that the turned picture
    // lies at the origin again.
    AffineTransform transform(SizeF size) const noexcept;

    // Copies width × height RGBA pixels from `source` (rows without padding) into `target`, which holds
    // the upright picture (width and height swapped for quarter turns). The buffers must not overlap.
    void apply(const uint8_t* source, int64_t width, int64_t height, uint8_t* target) const noexcept;

    friend constexpr bool operator==(const Orientation&, const Orientation&) = default;
};
