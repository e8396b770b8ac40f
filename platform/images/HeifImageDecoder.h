// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ImageDecoder.h"

#include <cstdint>
#include <span>

// HEIF files (HEIC) read through libheif: the primary image, with the container's crop, rotation and
// mirroring applied. Properties give the size as shown, after those transforms, and no orientation, since
// nothing is left for the caller to turn. Safe to use from any thread.
class HeifImageDecoder final : public ImageDecoder {
public:
    HeifImageDecoder();
    ~HeifImageDecoder() override;
    HeifImageDecoder(const HeifImageDecoder&) = delete;
    HeifImageDecoder& operator=(const HeifImageDecoder&) = delete;

    // The file's primary image, or nullptr when libheif cannot read the file or its declared size is beyond
    // the decode limits.
    std::unique_ptr<ImageSource> open(const std::filesystem::path& file) override;

    // True when a file's first bytes (12 or more for a sure answer) are those of a HEIF file.
    static bool recognizes(std::span<const uint8_t> head) noexcept;
};
