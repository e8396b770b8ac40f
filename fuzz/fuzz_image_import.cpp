// SPDX-License-Identifier: GPL-3.0-or-later
// Still-image import of arbitrary bytes: the first byte picks the extension, the rest is the file.

#include <array>

#include "fuzz/ImportTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::array<const char*, 9> extensions{"png",  "jpg", "jpeg", "heic", "tif",
                                                       "tiff", "bmp", "webp", "avif"};
    if (size < 1) {
        return 0;
    }
    const std::string extension = extensions[data[0] % extensions.size()];
    // PNG and WebP may hold an animation.
    const bool animation = extension == "png" || extension == "webp";
    fuzzimport::loadBytes(data + 1, size - 1, extension, 10,
                          animation ? fuzzimport::Kind::animation : fuzzimport::Kind::image);
    return 0;
}
