// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>

#include "platform/Geometry.h"
#include "platform/Picture.h"

// A drawing surface over a caller-owned buffer of width × height premultiplied RGBA pixels
// (memory order R, G, B, A, rows from the top, no padding).
class Canvas {
public:
    virtual ~Canvas() = default;

    // Sets every pixel to the opaque colour (components 0...255).
    virtual void fill(uint8_t r, uint8_t g, uint8_t b) = 0;

    // Draws `picture` stretched to fill `rect` exactly (canvas pixels, top-left origin, fractional),
    // with high-quality resampling, source-over, clipped to the canvas. Large reductions are
    // pre-filtered so that fine detail does not alias.
    virtual void draw(const Picture& picture, RectF rect) = 0;
};

class Drawing {
public:
    virtual ~Drawing() = default;

    // A canvas writing straight into `buffer` (width × height × 4 bytes, kept alive by the caller), or
    // nullptr when none can be made.
    virtual std::unique_ptr<Canvas> canvas(uint8_t* buffer, int64_t width, int64_t height) = 0;
};
