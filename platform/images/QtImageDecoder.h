// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ImageDecoder.h"

// PNG, JPEG, TIFF and BMP files read through Qt's image plugins, the format told by the file's content (a PNG
// named .jpg still reads); JPEGs of 16 Mi pixels and more through libjpeg at a reduced scale. EXIF/TIFF
// orientation, a PNG's eXIf chunk included, is reported and applied. Safe to use from any thread.
class QtImageDecoder final : public ImageDecoder {
public:
    // The opened file, or nullptr when it is missing, unreadable or not in one of those formats.
    std::unique_ptr<ImageSource> open(const std::filesystem::path& file) override;
};
