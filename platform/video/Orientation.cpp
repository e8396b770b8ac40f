// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/video/Orientation.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

int sign(int64_t value) {
    return (value > 0) - (value < 0);
}

}  // namespace

Orientation Orientation::fromDisplayMatrix(const int32_t* matrix) noexcept {
    if (matrix == nullptr) {
        return {};
    }
    // Scale and shear do not change which way is up: keep the dominant axis pairing and its signs.
    int64_t ma = matrix[0], mb = matrix[1], mc = matrix[3], md = matrix[4];
    Orientation o;
    if (std::llabs(ma) + std::llabs(md) >= std::llabs(mb) + std::llabs(mc)) {
        o = {sign(ma), 0, 0, sign(md)};
    } else {
        o = {0, sign(mb), sign(mc), 0};
    }
    if (o.a * o.d - o.b * o.c == 0) {
        return {};
    }
    return o;
}

AffineTransform Orientation::transform(SizeF size) const noexcept {
    double tx = (a < 0 ? size.width : 0) + (c < 0 ? size.height : 0);
    double ty = (b < 0 ? size.width : 0) + (d < 0 ? size.height : 0);
    return {static_cast<double>(a),
            static_cast<double>(b),
            static_cast<double>(c),
            static_cast<double>(d),
            tx,
            ty};
}

void Orientation::apply(const uint8_t* source, int64_t width, int64_t height,
                        uint8_t* target) const noexcept {
    const int64_t targetWidth = swapsAxes() ? height : width;
    // Pixel (x, y) lands at index x·stepX + y·stepY + origin of the upright picture.
    const int64_t stepX = a + b * targetWidth;
    const int64_t stepY = c + d * targetWidth;
    const int64_t originX = (a < 0 ? width - 1 : 0) + (c < 0 ? height - 1 : 0);
    const int64_t originY = (b < 0 ? width - 1 : 0) + (d < 0 ? height - 1 : 0);
    const int64_t origin = originY * targetWidth + originX;
    // Tiles keep the scattered writes of a quarter turn within a few cache lines.
    constexpr int64_t tile = 32;
    for (int64_t ty = 0; ty < height; ty += tile) {
        const int64_t yEnd = std::min(height, ty + tile);
        for (int64_t tx = 0; tx < width; tx += tile) {
            const int64_t xEnd = std::min(width, tx + tile);
            for (int64_t y = ty; y < yEnd; ++y) {
                const uint8_t* row = source + y * width * 4;
                const int64_t rowBase = origin + y * stepY;
                for (int64_t x = tx; x < xEnd; ++x) {
                    std::memcpy(target + (rowBase + x * stepX) * 4, row + x * 4, 4);
                }
            }
        }
    }
}
