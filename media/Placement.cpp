// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <cmath>

#include "media/GIFMedia.h"

namespace GIFMedia {

RectF placement(const GIFFrame& frame, double width, double height) {
    double w = frame.size.width;
    double h = frame.size.height;
    // Factors that bring each side to the canvas's; a side under 1 counts as 1, so an empty size
    // cannot divide by zero.
    double sx = w >= 1 ? width / w : width;
    double sy = height / std::max(h, 1.0);

    double dw = 0;
    double dh = 0;
    switch (frame.fit) {
        case GIFFit::fit: {
            // The smaller factor keeps the whole picture visible: 1920 × 1080 on 640 × 640 has
            // factors 0.333 and 0.593, giving 640 × 360.
            double s = std::min(sx, sy);
            dw = w * s;
            dh = h * s;
            break;
        }
        case GIFFit::fill: {
            double s = std::max(sx, sy);
            dw = w * s;
            dh = h * s;
            break;
        }
        case GIFFit::stretch:
            dw = width;
            dh = height;
            break;
        case GIFFit::original:
            dw = w;
            dh = h;
            break;
    }
    dw = dw * frame.scale / 100;
    dh = dh * frame.scale / 100;
    // Scaling keeps the centre in place, and a picture larger than the canvas gets a negative
    // origin: 840 wide on 640 starts at -100.
    return {(width - dw) * 0.5 + frame.x, (height - dh) * 0.5 + frame.y, dw, dh};
}

RectF drawnPlacement(const GIFFrame& frame, double width, double height) {
    const RectF placed = placement(frame, width, height);
    // Offsets must be exactly zero, so a clip moved by even half a pixel keeps its own placement.
    if (frame.time && frame.x == 0 && frame.y == 0 && std::abs(placed.width - width) < 1 &&
        std::abs(placed.height - height) < 1) {
        return {0, 0, width, height};
    }
    return placed;
}

}  // namespace GIFMedia
