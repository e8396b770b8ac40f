// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Drawing.h"

#include <QImage>

// A canvas drawing with QPainter straight into a caller-owned buffer.
class QtCanvas final : public Canvas {
public:
    // Wraps `buffer`: width × height × 4 bytes of premultiplied RGBA, rows unpadded, outliving the canvas.
    // Sides must be positive and within QtDrawing's limits.
    QtCanvas(uint8_t* buffer, int width, int height);

    void fill(uint8_t r, uint8_t g, uint8_t b) override;

    // Pictures with a side below 1, a short pixel buffer, or a rect that is empty, not finite or off the
    // canvas draw nothing.
    void draw(const Picture& picture, RectF rect) override;

private:
    QImage image_;
};
