// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <array>
#include <optional>

#include "platform/Geometry.h"

// Where the canvas and the displayed frame lie in the canvas area, in view points.
struct CanvasGeometry {
    static constexpr double minimumScale = 0.001;
    static constexpr double handleSize = 10;
    static constexpr double handleRadius = 2;

    double scale = 1;  // view points per canvas pixel
    QRectF box;        // the canvas, centred in the area
    QRectF frame;      // the displayed frame's placement, scaled, in area coordinates

    // For an area of `area` points, a canvas of `width` × `height` pixels and the frame's placement
    // `placed` in canvas pixels.
    static CanvasGeometry make(QSizeF area, double width, double height, const RectF& placed);

    // The centre of corner handle `corner` (0 top left, 1 top right, 2 bottom left, 3 bottom right).
    QPointF corner(int corner) const;
    // The 10 × 10 square of handle `corner`.
    QRectF handle(int corner) const;
    // The handle under `point`, the topmost (highest number) first; only where it overlaps the canvas.
    std::optional<int> handleAt(QPointF point) const;
    // Whether `point` lies on the visible part of the frame's box.
    bool onFrame(QPointF point) const;
};
