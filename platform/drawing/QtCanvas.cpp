// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/drawing/QtCanvas.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Beyond a 2× reduction bilinear sampling skips source pixels, so the picture is first area-averaged to
// about the size it is drawn at.
constexpr double kLargestUnfilteredReduction = 2.0;

// How far past the canvas edges the drawn rect is kept, so that resampling at the edges sees its
// neighbours while the coordinates QPainter rasterises stay small.
constexpr double kClipMargin = 2.0;

bool isDrawable(const Picture& picture) {
    constexpr int64_t maxSide = std::numeric_limits<int>::max() / 4;
    return picture.width > 0 && picture.height > 0 && picture.width <= maxSide && picture.height <= maxSide &&
           picture.rgba.size() / 4 / static_cast<size_t>(picture.width) >=
               static_cast<size_t>(picture.height);
}

}  // namespace

QtCanvas::QtCanvas(uint8_t* buffer, int width, int height)
    : image_(buffer, width, height, static_cast<qsizetype>(width) * 4,
             QImage::Format_RGBA8888_Premultiplied) {}

void QtCanvas::fill(uint8_t r, uint8_t g, uint8_t b) {
    image_.fill(QColor(r, g, b));
}

void QtCanvas::draw(const Picture& picture, RectF rect) {
    if (!isDrawable(picture) || !std::isfinite(rect.x) || !std::isfinite(rect.y) ||
        !std::isfinite(rect.width) || !std::isfinite(rect.height) || rect.width <= 0 || rect.height <= 0) {
        return;
    }
    const double canvasWidth = image_.width(), canvasHeight = image_.height();
    const double left = std::max(rect.x, -kClipMargin), top = std::max(rect.y, -kClipMargin);
    const double right = std::min(rect.x + rect.width, canvasWidth + kClipMargin);
    const double bottom = std::min(rect.y + rect.height, canvasHeight + kClipMargin);
    if (left >= canvasWidth || top >= canvasHeight || right <= 0 || bottom <= 0 || right <= left ||
        bottom <= top) {
        return;
    }

    // A view of the picture's bytes, not a copy; an opaque picture is drawn as such, which is faster.
    QImage source(picture.rgba.data(), static_cast<int>(picture.width), static_cast<int>(picture.height),
                  static_cast<qsizetype>(picture.width) * 4,
                  picture.hasAlpha ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGBX8888);
    const bool narrower = picture.width > rect.width * kLargestUnfilteredReduction;
    const bool shorter = picture.height > rect.height * kLargestUnfilteredReduction;
    if (narrower || shorter) {
        int width = narrower ? static_cast<int>(std::max(1.0, std::ceil(rect.width))) : source.width();
        int height = shorter ? static_cast<int>(std::max(1.0, std::ceil(rect.height))) : source.height();
        source = source.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (source.isNull()) {
            return;
        }
    }

    // Only the part of the picture that lands on the canvas (and its margin) is drawn, through a transform
    // from picture pixels to canvas pixels: QPainter's plain stretch of one rect into another neither
    // antialiases the rect's fractional edges nor keeps huge rects within its fixed-point range.
    double scaleX = rect.width / source.width(), scaleY = rect.height / source.height();
    double offsetX = rect.x, offsetY = rect.y;
    if (scaleX == 1.0 && scaleY == 1.0 &&
        (offsetX != std::floor(offsetX) || offsetY != std::floor(offsetY))) {
        // Qt blits a translation at whole pixels; a scale a hair off 1 keeps the fractional position.
        scaleX = scaleY = 1.0 + 1e-9;
    }
    QRectF from((left - rect.x) / scaleX, (top - rect.y) / scaleY, (right - left) / scaleX,
                (bottom - top) / scaleY);

    QPainter painter(&image_);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setTransform(QTransform(scaleX, 0, 0, scaleY, offsetX, offsetY));
    painter.drawImage(from.topLeft(), source, from);
}
