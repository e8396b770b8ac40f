// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/images/PictureFromImage.h"

#include "platform/images/AreaReducer.h"

#include <cstring>
#include <new>

namespace {

// From this many source pixels on, a reduction streams rows instead of converting and scaling copies.
constexpr int64_t kLargePixels = int64_t{16} * 1024 * 1024;

// `stored` is the result's size before turning, which the reducer does as it writes. Each scan
// line is converted and added from the top, so only one converted row is held at a time.
SharedPicture reduceByRows(const QImage& image, PixelSize stored, bool hasAlpha, int orientation) {
    try {
        AreaReducer reducer({image.width(), image.height()}, stored, orientation, hasAlpha);
        RowConverter rows(image.format(), image.width(), image.colorSpace());
        for (int y = 0; y < image.height(); ++y) {
            reducer.addRow(rows.convert(image.constScanLine(y), image.bytesPerLine()));
        }
        return reducer.finish();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// `image` turned as EXIF orientation `orientation` asks.
QImage upright(QImage image, int orientation) {
    switch (orientation) {
        case 2:
            return image.mirrored(true, false);
        case 3:
            return image.mirrored(true, true);
        case 4:
            return image.mirrored(false, true);
        case 5:
            // The quarter turn sends (x, y) to (height - 1 - y, x), and the mirroring makes that
            // (y, x): a flip about the main diagonal. Case 7 mirrors vertically instead, for the
            // other diagonal.
            return image.transformed(QTransform().rotate(90)).mirrored(true, false);
        case 6:
            return image.transformed(QTransform().rotate(90));
        case 7:
            return image.transformed(QTransform().rotate(90)).mirrored(false, true);
        case 8:
            return image.transformed(QTransform().rotate(270));
        default:
            return image;
    }
}

}  // namespace

RowConverter::RowConverter(QImage::Format format, int width, const QColorSpace& space)
    : format_(format), width_(width) {
    QColorSpace srgb(QColorSpace::SRgb);
    // `transform_` stays empty for sRGB and for an invalid space, which lets convert() skip the
    // colour step.
    if (space.isValid() && space != srgb) {
        transform_ = space.transformationToColorSpace(srgb);
    }
}

const uint8_t* RowConverter::convert(const uint8_t* row, qsizetype bytesPerLine) {
    // Here the caller's own row is returned, so the result lives only as long as that row.
    if (!transform_ && format_ == QImage::Format_RGBX8888) {
        return row;  // opaque RGBA already, the same premultiplied
    }
    const QImage view(row, width_, 1, bytesPerLine, format_);
    if (transform_) {
        // Colours are transformed before premultiplying: the mapping is not linear, so values
        // already scaled by alpha would come out wrong.
        converted_ = view.convertToFormat(QImage::Format_RGBA8888);
        converted_.applyColorTransform(*transform_);
        converted_.convertTo(QImage::Format_RGBA8888_Premultiplied);
    } else {
        converted_ = view.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    }
    // QImage reports a failed allocation as a null image; throwing lets callers handle it like
    // their other allocation failures.
    if (converted_.isNull()) {
        throw std::bad_alloc();
    }
    return converted_.constBits();
}

SharedPicture pictureFromImage(QImage image, PixelSize size, bool hasAlpha, int orientation) {
    if (image.isNull() || size.width <= 0 || size.height <= 0) {
        return nullptr;
    }
    // The reducer wants the size before turning: 3000x4000 upright at orientation 6 is 4000x3000
    // here.
    const PixelSize stored = orientation >= 5 ? PixelSize{size.height, size.width} : size;
    // A 5000x4000 image has 20000000 pixels, over the threshold of 16777216, and is streamed;
    // 4000x3000 is not. Enlargements of any size take the path below, as the reducer cannot
    // enlarge.
    if (int64_t{image.width()} * image.height() >= kLargePixels && stored.width <= image.width() &&
        stored.height <= image.height()) {
        return reduceByRows(image, stored, hasAlpha, orientation);
    }
    // Turning comes before scaling because `size` is upright; the other way round, a quarter turn
    // would swap the finished sides.
    if (orientation > 1) {
        image = upright(std::move(image), orientation);
    }
    QColorSpace srgb(QColorSpace::SRgb);
    if (image.colorSpace().isValid() && image.colorSpace() != srgb) {
        image.convertToColorSpace(srgb);
    }
    QSize target(static_cast<int>(size.width), static_cast<int>(size.height));
    if (image.size() != target) {
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    // The copy below takes four bytes a pixel, so the format must be settled first.
    if (image.format() != QImage::Format_RGBA8888_Premultiplied) {
        image.convertTo(QImage::Format_RGBA8888_Premultiplied);
    }
    // A failed step above leaves a null image or one of another size, and the copy would then read
    // beyond its rows.
    if (image.isNull() || image.size() != target) {
        return nullptr;
    }

    try {
        auto picture = std::make_shared<Picture>();
        picture->width = size.width;
        picture->height = size.height;
        picture->hasAlpha = hasAlpha;
        size_t row = static_cast<size_t>(size.width) * 4;
        picture->rgba.resize(row * static_cast<size_t>(size.height));
        // QImage pads rows to 4 bytes, which RGBA rows already are, but bytesPerLine is not promised.
        for (int y = 0; y < target.height(); ++y) {
            std::memcpy(picture->rgba.data() + row * static_cast<size_t>(y), image.constScanLine(y), row);
        }
        return picture;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
