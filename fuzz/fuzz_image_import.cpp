// Still-image import of arbitrary bytes: the first byte picks the extension, the rest is the file.

#include <array>

#include "fuzz/ImportTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::array<const char*, 7> extensions{"png", "jpg", "jpeg", "heic", "tif", "tiff", "bmp"};
    if (size < 1) {
        return 0;
    }
    fuzzimport::loadBytes(data + 1, size - 1, extensions[data[0] % extensions.size()], 10, false);
    return 0;
}
