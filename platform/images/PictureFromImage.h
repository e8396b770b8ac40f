// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Picture.h"
#include "platform/images/DecodeLimits.h"

#include <QColorSpace>
#include <QColorTransform>
#include <QImage>

#include <optional>

// `image` turned upright by EXIF `orientation`, in sRGB, smoothly resampled (area-averaged when reduced)
// to exactly `size` (upright), as a premultiplied RGBA picture without row padding carrying `hasAlpha`.
// nullptr when `image` is null or memory runs out. A large image reduced is read row by row, with no
// full-size copy made of it.
SharedPicture pictureFromImage(QImage image, PixelSize size, bool hasAlpha, int orientation = 1);

// Rows of one pixel format and colour space turned into premultiplied sRGB RGBA, one at a time.
class RowConverter {
public:
    // Rows of `width` pixels in `format`; `space` invalid means sRGB.
    RowConverter(QImage::Format format, int width, const QColorSpace& space);

    // `row` (`bytesPerLine` bytes) as `width` premultiplied sRGB RGBA pixels, valid until the next call.
    const uint8_t* convert(const uint8_t* row, qsizetype bytesPerLine);

private:
    QImage::Format format_;
    int width_;
    std::optional<QColorTransform> transform_;
    QImage converted_;
};
