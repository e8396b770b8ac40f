// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Drawing.h"

// Canvases over QImage and QPainter (premultiplied RGBA, sRGB, smooth resampling). Safe to use from any
// thread; each canvas is used by one thread at a time.
class QtDrawing final : public Drawing {
public:
    // Sides up to this many pixels, and at most this many pixels in all (1 GiB of RGBA).
    static constexpr int64_t kMaxSide = 32767;
    static constexpr int64_t kMaxPixels = int64_t{1} << 28;

    // A canvas over `buffer`, or nullptr when `buffer` is null or a side is below 1 or beyond the limits.
    std::unique_ptr<Canvas> canvas(uint8_t* buffer, int64_t width, int64_t height) override;
};
