// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ImageDecoder.h"
#include "platform/images/HeifImageDecoder.h"
#include "platform/images/QtImageDecoder.h"

// The program's still-image decoder: HEIC through libheif, PNG, JPEG, TIFF and BMP through Qt. The file's
// content decides which; the .heic/.heif extension sends a file the content does not settle to libheif.
// Safe to use from any thread.
class StillImageDecoder final : public ImageDecoder {
public:
    // The opened file, or nullptr when neither decoder reads it.
    std::unique_ptr<ImageSource> open(const std::filesystem::path& file) override;
    // True: every call makes its own reader.
    bool concurrent() const override { return true; }

private:
    QtImageDecoder qt_;
    HeifImageDecoder heif_;
};
