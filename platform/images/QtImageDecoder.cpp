// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/images/QtImageDecoder.h"

#include "platform/images/DecodeLimits.h"
#include "platform/images/ExifOrientation.h"
#include "platform/images/JpegReduced.h"
#include "platform/images/PictureFromImage.h"
#include "platform/images/TruncationCheck.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cstdarg>
#include <mutex>

namespace {

// Room for the largest accepted image at 8 bytes a pixel, as 16-bit PNG and TIFF decode.
constexpr int kAllocationLimitMB = static_cast<int>(kMaxDecodePixels * 8 / (1024 * 1024)) + 8;

// JPEGs are read whole to check their end; a 200-megapixel photo is far smaller than this.
constexpr qint64 kMaxJpegBytes = qint64{256} * 1024 * 1024;

// From this size on a JPEG is decoded by libjpeg straight into the reduced picture, which also takes
// those beyond the pixel limits: Qt's reader would hold the decoded picture and a scaled copy at once.
constexpr int64_t kLargeJpegPixels = int64_t{16} * 1024 * 1024;

// Enough of a JPEG's start to reach its frame header past the usual EXIF and ICC segments.
constexpr qint64 kJpegHeadBytes = qint64{1} << 20;

// Qt's TIFF plugin leaves libtiff's default handlers in place, which print every complaint about a
// damaged file to the terminal; a damaged file is reported as unreadable instead. The library is the
// one the plugin loads, so silencing it here silences it there.
void silenceTiffLibrary() {
    static std::once_flag once;
    std::call_once(once, [] {
        void* library = dlopen("libtiff.so.6", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            return;
        }
        // libtiff's own types: TIFFErrorHandler TIFFSet…Handler(TIFFErrorHandler).
        using Handler = void (*)(const char*, const char*, va_list);
        using Setter = Handler (*)(Handler);
        for (const char* name : {"TIFFSetErrorHandler", "TIFFSetWarningHandler"}) {
            if (auto set = reinterpret_cast<Setter>(dlsym(library, name))) {
                set(nullptr);
            }
        }
    });
}

bool isJpeg(const QByteArray& format) {
    return format == "jpeg" || format == "jpg";
}

// The stored size the reader reports; a top-down BMP's negative height counts as its height.
PixelSize storedSize(QImageReader& reader, const QByteArray& format) {
    QSize size = reader.size();
    int64_t height = size.height();
    if (format == "bmp" && height < 0) {
        height = -height;
    }
    return {size.width(), height};
}

bool isAcceptedFormat(const QByteArray& format) {
    // GIF and WebP here are their first frames: animated ones are read as timed pictures instead.
    static const std::array<QByteArray, 8> accepted{"png", "jpeg", "jpg", "tiff",
                                                    "tif", "bmp",  "gif", "webp"};
    return std::find(accepted.begin(), accepted.end(), format.toLower()) != accepted.end();
}

// The EXIF orientation number that Qt's transformation stands for.
int orientationOf(QImageIOHandler::Transformations transformation) {
    switch (static_cast<int>(transformation)) {
        case QImageIOHandler::TransformationMirror:
            return 2;
        case QImageIOHandler::TransformationRotate180:
            return 3;
        case QImageIOHandler::TransformationFlip:
            return 4;
        case QImageIOHandler::TransformationFlipAndRotate90:
            return 5;
        case QImageIOHandler::TransformationRotate90:
            return 6;
        case QImageIOHandler::TransformationMirrorAndRotate90:
            return 7;
        case QImageIOHandler::TransformationRotate270:
            return 8;
        default:
            return 1;
    }
}

class QtImageSource final : public ImageSource {
public:
    QtImageSource(QString path, QByteArray format) : path_(std::move(path)), format_(std::move(format)) {}

    std::optional<ImageProperties> properties() override {
        QImageReader reader(path_, format_);
        const PixelSize size = storedSize(reader, format_);
        if (size.width <= 0 || size.height <= 0) {
            return std::nullopt;
        }
        ImageProperties properties{size.width, size.height, std::nullopt};
        if (format_ == "png") {
            properties.orientation = pngExifOrientation(QFile::encodeName(path_).toStdString());
        } else if (reader.supportsOption(QImageIOHandler::ImageTransformation)) {
            properties.orientation = orientationOf(reader.transformation());
        }
        if (isJpeg(format_)) {
            QFile file(path_);
            std::optional<JpegFrame> frame;
            if (file.open(QIODevice::ReadOnly)) {
                const QByteArray head = file.read(kJpegHeadBytes);
                frame = jpegFrame(
                    {reinterpret_cast<const uint8_t*>(head.constData()), static_cast<size_t>(head.size())});
            }
            properties.tooLarge = frame && !jpegDecodable(*frame);
        } else {
            properties.tooLarge = !withinDecodeLimits(size);
        }
        return properties;
    }

    SharedPicture picture(int64_t maximum) override {
        if (maximum < 1) {
            return nullptr;
        }
        // A reader reads once, so every call starts afresh. A JPEG is decoded from the bytes checked.
        QFile file(path_);
        if (!file.open(QIODevice::ReadOnly)) {
            return nullptr;
        }
        QBuffer bytes;
        QImageReader reader;
        if (isJpeg(format_)) {
            if (file.size() > kMaxJpegBytes) {
                return nullptr;
            }
            bytes.setData(file.readAll());
            const QByteArray& data = bytes.data();
            const std::span<const uint8_t> span{reinterpret_cast<const uint8_t*>(data.constData()),
                                                static_cast<size_t>(data.size())};
            if (!jpegHasEnd(span)) {
                return nullptr;
            }
            bytes.open(QIODevice::ReadOnly);
            reader.setDevice(&bytes);
            reader.setFormat(format_);
            reader.setAutoTransform(true);
            const PixelSize stored = storedSize(reader, format_);
            if (stored.width * stored.height >= kLargeJpegPixels || !withinDecodeLimits(stored)) {
                const int orientation = orientationOf(reader.transformation());
                const PixelSize upright = orientation >= 5 ? PixelSize{stored.height, stored.width} : stored;
                return decodeJpegReduced(span, fittedSize(upright, maximum), orientation);
            }
        } else {
            if (format_ == "bmp") {
                QByteArray head = file.peek(64);
                if (!bmpHasAllRows({reinterpret_cast<const uint8_t*>(head.constData()),
                                    static_cast<size_t>(head.size())},
                                   static_cast<uint64_t>(file.size()))) {
                    return nullptr;
                }
            }
            reader.setDevice(&file);
        }
        reader.setFormat(format_);
        reader.setAllocationLimit(kAllocationLimitMB);
        reader.setAutoTransform(true);
        const PixelSize stored = storedSize(reader, format_);
        if (!withinDecodeLimits(stored)) {
            return nullptr;
        }
        // Qt turns JPEGs and TIFFs itself; a PNG's eXIf orientation is applied here.
        const int ownTurn =
            format_ == "png" ? pngExifOrientation(QFile::encodeName(path_).toStdString()).value_or(1) : 1;
        bool turned =
            reader.transformation().testFlag(QImageIOHandler::TransformationRotate90) || ownTurn >= 5;
        PixelSize upright = turned ? PixelSize{stored.height, stored.width} : stored;
        PixelSize target = fittedSize(upright, maximum);
        if (target != upright && ownTurn == 1 && reader.supportsOption(QImageIOHandler::ScaledSize)) {
            // The reader scales in the stored orientation, before it turns the picture upright.
            auto w = static_cast<int>(turned ? target.height : target.width);
            auto h = static_cast<int>(turned ? target.width : target.height);
            reader.setScaledSize(QSize(w, h));
            reader.setQuality(100);  // the JPEG plugin then smooths what its DCT scaling leaves
        }
        QImage image;
        if (!reader.read(&image)) {
            return nullptr;
        }
        bool hasAlpha = image.hasAlphaChannel();
        return pictureFromImage(std::move(image), target, hasAlpha, ownTurn);
    }

private:
    QString path_;
    QByteArray format_;
};

}  // namespace

std::unique_ptr<ImageSource> QtImageDecoder::open(const std::filesystem::path& file) {
    silenceTiffLibrary();
    QString path = QFile::decodeName(QByteArray::fromStdString(file.native()));
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead() || !isAcceptedFormat(reader.format())) {
        return nullptr;
    }
    return std::make_unique<QtImageSource>(path, reader.format());
}
