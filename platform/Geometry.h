// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cmath>

// Floating-point geometry in pixels, origin at the top left, y downward.
struct SizeF {
    double width = 0;
    double height = 0;
    friend constexpr bool operator==(const SizeF&, const SizeF&) = default;
};

struct RectF {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    // True when this rectangle covers `other` entirely.
    constexpr bool contains(const RectF& other) const noexcept {
        return other.x >= x && other.y >= y && other.x + other.width <= x + width &&
               other.y + other.height <= y + height;
    }
    friend constexpr bool operator==(const RectF&, const RectF&) = default;
};

// A 2-D affine transform: (x, y) → (a·x + c·y + tx, b·x + d·y + ty).
struct AffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    // Size of the bounding box of the rectangle (0, 0, size) after the transform.
    SizeF apply(SizeF size) const noexcept {
        double w = std::abs(a * size.width) + std::abs(c * size.height);
        double h = std::abs(b * size.width) + std::abs(d * size.height);
        return {w, h};
    }
};
