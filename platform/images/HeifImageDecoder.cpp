// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/images/HeifImageDecoder.h"

#include "platform/images/DecodeLimits.h"
#include "platform/images/PictureFromImage.h"

#include <QColorSpace>
#include <QImage>

#include <libheif/heif.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace {

// Opens HEIF files through libheif and turns the primary image into a picture. Opening reads the
// container and hands the context and the primary image's handle to an image source, which reports
// its size from the handle alone and decodes only when a picture is asked for. Decoded pixels are
// wrapped in a QImage without a copy, then scaled and converted to sRGB by pictureFromImage.
// Owning pointers with libheif's own release functions free each object on every return path.
struct ContextRelease {
    void operator()(heif_context* context) const noexcept { heif_context_free(context); }
};
struct HandleRelease {
    void operator()(const heif_image_handle* handle) const noexcept { heif_image_handle_release(handle); }
};
struct ImageRelease {
    void operator()(const heif_image* image) const noexcept { heif_image_release(image); }
};
struct OptionsRelease {
    void operator()(heif_decoding_options* options) const noexcept { heif_decoding_options_free(options); }
};

using Context = std::unique_ptr<heif_context, ContextRelease>;
using Handle = std::unique_ptr<const heif_image_handle, HandleRelease>;
using Image = std::unique_ptr<const heif_image, ImageRelease>;

// The ICC profile the file names for the image, or an invalid colour space (taken as sRGB).
QColorSpace colorSpaceOf(const heif_image_handle* handle) {
    heif_color_profile_type type = heif_image_handle_get_color_profile_type(handle);
    // Only these two profile types carry ICC data; for other kinds the image goes on without a
    // colour space.
    if (type != heif_color_profile_type_prof && type != heif_color_profile_type_rICC) {
        return {};
    }
    size_t size = heif_image_handle_get_raw_color_profile_size(handle);
    if (size == 0 || size > INT_MAX) {
        return {};
    }
    QByteArray profile(static_cast<qsizetype>(size), Qt::Uninitialized);
    if (heif_image_handle_get_raw_color_profile(handle, profile.data()).code != heif_error_Ok) {
        return {};
    }
    return QColorSpace::fromIccProfile(profile);
}

class HeifImageSource final : public ImageSource {
public:
    HeifImageSource(Context context, Handle handle)
        : context_(std::move(context)), handle_(std::move(handle)) {}

    std::optional<ImageProperties> properties() override {
        int width = heif_image_handle_get_width(handle_.get());
        int height = heif_image_handle_get_height(handle_.get());
        if (width <= 0 || height <= 0) {
            return std::nullopt;
        }
        ImageProperties properties{width, height, std::nullopt};
        // An image beyond the limits still reports its size, marked as too large, while picture()
        // returns nullptr for it.
        properties.tooLarge = !withinLimits();
        return properties;
    }

    SharedPicture picture(int64_t maximum) override {
        if (maximum < 1) {
            return nullptr;
        }
        if (!withinLimits()) {
            return nullptr;
        }

        bool hasAlpha = heif_image_handle_has_alpha_channel(handle_.get()) != 0;
        std::unique_ptr<heif_decoding_options, OptionsRelease> options(heif_decoding_options_alloc());
        if (!options) {
            return nullptr;
        }
        // The QImage formats used below hold 8 bits per channel, so deeper images must be brought
        // down to that.
        options->convert_hdr_to_8bit = 1;
        heif_image* decoded = nullptr;
        heif_error error = heif_decode_image(
            handle_.get(), &decoded, heif_colorspace_RGB,
            hasAlpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get());
        // Takes ownership before the error check, so that whatever libheif handed back is released
        // on failure too.
        Image image(decoded);
        if (error.code != heif_error_Ok || !image) {
            return nullptr;
        }

        int stride = 0;
        const uint8_t* pixels = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
        int width = heif_image_get_width(image.get(), heif_channel_interleaved);
        int height = heif_image_get_height(image.get(), heif_channel_interleaved);
        // The decoded size is checked afresh, as it need not match what the handle declared. The
        // limit check comes before the stride check and keeps its product small: at most 16384 * 4
        // = 65536. A shorter stride would make the view's rows overlap.
        if (pixels == nullptr || !withinDecodeLimits({width, height}) ||
            stride < width * (hasAlpha ? 4 : 3)) {
            return nullptr;
        }
        QImage::Format format = QImage::Format_RGB888;
        if (hasAlpha) {
            // The format must match how the colours are stored, or the later conversion would
            // multiply them by alpha twice or not at all.
            format = heif_image_is_premultiplied_alpha(decoded) ? QImage::Format_RGBA8888_Premultiplied
                                                                : QImage::Format_RGBA8888;
        }
        // A view over libheif's buffer: pictureFromImage copies out before `image` is released.
        QImage view(pixels, width, height, stride, format);
        if (QColorSpace space = colorSpaceOf(handle_.get()); space.isValid()) {
            view.setColorSpace(space);
        }
        // The orientation is left at its default of 1, because libheif has already applied the
        // container's rotation and mirroring; turning again would undo the upright result.
        return pictureFromImage(std::move(view), fittedSize({width, height}, maximum), hasAlpha);
    }

private:
    // libheif decodes the whole image, and allocates the stored size before it crops: both must pass.
    bool withinLimits() const {
        PixelSize shown{heif_image_handle_get_width(handle_.get()),
                        heif_image_handle_get_height(handle_.get())};
        PixelSize stored{heif_image_handle_get_ispe_width(handle_.get()),
                         heif_image_handle_get_ispe_height(handle_.get())};
        // A stored width of 0 is taken as no stored size given, and then the shown size alone
        // decides.
        return withinDecodeLimits(shown) && (stored.width == 0 || withinDecodeLimits(stored));
    }

    // Members are destroyed in reverse order, so the handle declared below is released before its
    // context. Keep this order.
    Context context_;
    Handle handle_;
};

}  // namespace

HeifImageDecoder::HeifImageDecoder() {
    // libheif counts these calls, so each decoder pairs one heif_init with one heif_deinit. A copy
    // would break the pairing, which is why copying is deleted.
    heif_init(nullptr);
}

HeifImageDecoder::~HeifImageDecoder() {
    heif_deinit();
}

std::unique_ptr<ImageSource> HeifImageDecoder::open(const std::filesystem::path& file) {
    Context context(heif_context_alloc());
    if (!context) {
        return nullptr;
    }
    // Reading the boxes allocates no pixels; the decode limits are checked before decoding, so that an
    // image beyond them is still opened and reported as too large.
    heif_context_set_maximum_image_size_limit(context.get(), static_cast<int>(kMaxDecodeSide * 4));
    if (heif_context_read_from_file(context.get(), file.c_str(), nullptr).code != heif_error_Ok) {
        return nullptr;
    }
    heif_image_handle* primary = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &primary).code != heif_error_Ok || !primary) {
        return nullptr;
    }
    // The source owns both objects from here on, and so can decode long after this call has
    // returned.
    return std::make_unique<HeifImageSource>(std::move(context), Handle(primary));
}

bool HeifImageDecoder::recognizes(std::span<const uint8_t> head) noexcept {
    if (head.size() < 12) {
        return false;
    }
    // libheif takes the length as an int, so a longer span is cut to INT_MAX rather than wrapping
    // negative.
    int length = static_cast<int>(std::min<size_t>(head.size(), INT_MAX));
    heif_filetype_result result = heif_check_filetype(head.data(), length);
    // A HEIF file of a kind libheif cannot decode still counts as HEIF; its failure shows up
    // later, when it is opened or decoded.
    return result == heif_filetype_yes_supported || result == heif_filetype_yes_unsupported;
}
