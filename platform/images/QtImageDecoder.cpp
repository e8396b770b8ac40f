#include "platform/images/QtImageDecoder.h"

#include "platform/images/DecodeLimits.h"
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

// A JPEG within the pixel limits is far smaller than this; it is read whole to check its end.
constexpr qint64 kMaxJpegBytes = qint64{256} * 1024 * 1024;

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

bool isAcceptedFormat(const QByteArray& format) {
    static const std::array<QByteArray, 6> accepted{"png", "jpeg", "jpg", "tiff", "tif", "bmp"};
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
        QSize size = reader.size();
        if (size.width() <= 0 || size.height() <= 0) {
            return std::nullopt;
        }
        ImageProperties properties{size.width(), size.height(), std::nullopt};
        if (reader.supportsOption(QImageIOHandler::ImageTransformation)) {
            properties.orientation = orientationOf(reader.transformation());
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
            if (!jpegHasEnd(
                    {reinterpret_cast<const uint8_t*>(data.constData()), static_cast<size_t>(data.size())})) {
                return nullptr;
            }
            bytes.open(QIODevice::ReadOnly);
            reader.setDevice(&bytes);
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
        QSize stored = reader.size();
        if (!withinDecodeLimits({stored.width(), stored.height()})) {
            return nullptr;
        }
        bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
        PixelSize upright =
            turned ? PixelSize{stored.height(), stored.width()} : PixelSize{stored.width(), stored.height()};
        PixelSize target = fittedSize(upright, maximum);
        if (target != upright && reader.supportsOption(QImageIOHandler::ScaledSize)) {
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
        return pictureFromImage(std::move(image), target, hasAlpha);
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
