// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/views/CanvasGeometry.h"

#include <algorithm>

// Fits a canvas into a view area, places the frame on it and answers hit tests against the result.
// make() takes the smaller axis ratio, with a floor of minimumScale: 800 × 600 in a 400 × 400 area
// gives scale 0.5 and a 400 × 300 box starting at y = 50. The other methods read the box and frame
// it stored.
CanvasGeometry CanvasGeometry::make(QSizeF area, double width, double height, const RectF& placed) {
    CanvasGeometry geometry;
    geometry.scale = std::max(std::min(area.height() / height, area.width() / width), minimumScale);
    const double s = geometry.scale;
    const QSizeF size(width * s, height * s);
    geometry.box =
        QRectF(QPointF((area.width() - size.width()) / 2, (area.height() - size.height()) / 2), size);
    const QPointF centre((placed.x + placed.width / 2) * s, (placed.y + placed.height / 2) * s);
    const QSizeF frameSize(placed.width * s, placed.height * s);
    geometry.frame = QRectF(
        geometry.box.topLeft() + centre - QPointF(frameSize.width() / 2, frameSize.height() / 2), frameSize);
    return geometry;
}

QPointF CanvasGeometry::corner(int corner) const {
    const double x = (corner == 1 || corner == 3) ? frame.right() : frame.left();
    const double y = (corner == 2 || corner == 3) ? frame.bottom() : frame.top();
    return {x, y};
}

QRectF CanvasGeometry::handle(int corner) const {
    const QPointF centre = this->corner(corner);
    return {centre.x() - handleSize / 2, centre.y() - handleSize / 2, handleSize, handleSize};
}

std::optional<int> CanvasGeometry::handleAt(QPointF point) const {
    for (int k = 3; k >= 0; --k) {
        const QRectF square = handle(k);
        // A frame larger than the canvas has corners outside the box; handles wholly out there
        // cannot be grabbed.
        if (square.contains(point) && square.intersects(box)) {
            return k;
        }
    }
    return std::nullopt;
}

bool CanvasGeometry::onFrame(QPointF point) const {
    return frame.contains(point) && box.contains(point);
}
