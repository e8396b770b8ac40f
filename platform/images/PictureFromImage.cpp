#include "platform/images/PictureFromImage.h"

#include <QColorSpace>

#include <cstring>
#include <new>

SharedPicture pictureFromImage(QImage image, PixelSize size, bool hasAlpha) {
    if (image.isNull() || size.width <= 0 || size.height <= 0) {
        return nullptr;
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
