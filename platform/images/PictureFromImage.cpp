#include "platform/images/PictureFromImage.h"

#include "platform/images/AreaReducer.h"

#include <cstring>
#include <new>

namespace {

// From this many source pixels on, a reduction streams rows instead of converting and scaling copies.
constexpr int64_t kLargePixels = int64_t{16} * 1024 * 1024;

SharedPicture reduceByRows(const QImage& image, PixelSize size, bool hasAlpha) {
    try {
        AreaReducer reducer({image.width(), image.height()}, size, 1, hasAlpha);
        RowConverter rows(image.format(), image.width(), image.colorSpace());
        for (int y = 0; y < image.height(); ++y) {
            reducer.addRow(rows.convert(image.constScanLine(y), image.bytesPerLine()));
        }
        return reducer.finish();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

RowConverter::RowConverter(QImage::Format format, int width, const QColorSpace& space)
    : format_(format), width_(width) {
    QColorSpace srgb(QColorSpace::SRgb);
    if (space.isValid() && space != srgb) {
        transform_ = space.transformationToColorSpace(srgb);
    }
}

const uint8_t* RowConverter::convert(const uint8_t* row, qsizetype bytesPerLine) {
    const QImage view(row, width_, 1, bytesPerLine, format_);
    if (transform_) {
        converted_ = view.convertToFormat(QImage::Format_RGBA8888);
        converted_.applyColorTransform(*transform_);
        converted_.convertTo(QImage::Format_RGBA8888_Premultiplied);
    } else {
        converted_ = view.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    }
    if (converted_.isNull()) {
        throw std::bad_alloc();
    }
    return converted_.constBits();
}

SharedPicture pictureFromImage(QImage image, PixelSize size, bool hasAlpha) {
    if (image.isNull() || size.width <= 0 || size.height <= 0) {
        return nullptr;
    }
    if (int64_t{image.width()} * image.height() >= kLargePixels && size.width <= image.width() &&
        size.height <= image.height()) {
        return reduceByRows(image, size, hasAlpha);
    }
    QColorSpace srgb(QColorSpace::SRgb);
    if (image.colorSpace().isValid() && image.colorSpace() != srgb) {
        image.convertToColorSpace(srgb);
    }
    QSize target(static_cast<int>(size.width), static_cast<int>(size.height));
    if (image.size() != target) {
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    if (image.format() != QImage::Format_RGBA8888_Premultiplied) {
        image.convertTo(QImage::Format_RGBA8888_Premultiplied);
    }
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
