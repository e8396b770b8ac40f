// Video import of arbitrary bytes: the first byte picks the extension and the frame rate, the rest is the
// file. Keep inputs small (-max_len) so that each run stays quick.

#include <array>

#include "fuzz/ImportTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::array<const char*, 3> extensions{"mp4", "mov", "m4v"};
    if (size < 1) {
        return 0;
    }
    const int32_t fps = 1 + (data[0] / 3) % 25;
    fuzzimport::loadBytes(data + 1, size - 1, extensions[data[0] % extensions.size()], fps, true);
    return 0;
}
