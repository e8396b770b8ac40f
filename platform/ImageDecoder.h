// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/Picture.h"

// Properties of an image file's first image, read without decoding its pixels.
struct ImageProperties {
    int64_t pixelWidth = 0;
    int64_t pixelHeight = 0;
    // TIFF/EXIF orientation 1...8, when the file names one.
    std::optional<int> orientation;
    // True when the image cannot be decoded at any size: it would have to be decoded whole, and its
    // declared size is beyond what the decoder allows.
    bool tooLarge = false;
};

// An opened still-image file.
class ImageSource {
public:
    virtual ~ImageSource() = default;

    // The first image's properties, or nothing when the file declares no usable pixel size.
    virtual std::optional<ImageProperties> properties() = 0;

    // The first image decoded in full, turned upright, scaled down (aspect kept) so that its longer
    // side is at most `maximum` pixels; a smaller image keeps its size. nullptr when it cannot be decoded
    // or would need more memory than the decoder allows.
    virtual SharedPicture picture(int64_t maximum) = 0;
};

// Opens still images (PNG, JPEG, HEIC, TIFF, BMP).
class ImageDecoder {
public:
    virtual ~ImageDecoder() = default;

    // The opened file, or nullptr when it cannot be opened or is not an image the decoder reads.
    virtual std::unique_ptr<ImageSource> open(const std::filesystem::path& file) = 0;

    // Whether `open`, and the sources it returns, may be used from several threads at once (each source
    // by one thread at a time). An export then decodes the next pictures in parallel.
    virtual bool concurrent() const { return false; }
};
