// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/drawing/QtDrawing.h"

#include "platform/drawing/QtCanvas.h"

// Hands out a QtCanvas over the caller's buffer, testing each side before multiplying, so the
// product cannot overflow and the casts lose nothing.
std::unique_ptr<Canvas> QtDrawing::canvas(uint8_t* buffer, int64_t width, int64_t height) {
    if (buffer == nullptr || width < 1 || height < 1 || width > kMaxSide || height > kMaxSide ||
        width * height > kMaxPixels) {
        return nullptr;
    }
    return std::make_unique<QtCanvas>(buffer, static_cast<int>(width), static_cast<int>(height));
}
