// SPDX-License-Identifier: GPL-3.0-or-later
// Video import of arbitrary bytes: the first byte picks the extension (a clip container or a picture that
// may be animated) and the frame rate, the rest is the file. Keep inputs small (-max_len) so that each run
// stays quick.

#include <array>
#include <string_view>

#include "fuzz/ImportTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::array<const char*, 14> extensions{"mp4", "mov",  "m4v", "webm", "mkv", "avi",  "ts",
                                                        "mts", "m2ts", "3gp", "ogv",  "gif", "webp", "apng"};
    if (size < 1) {
        return 0;
    }
    const size_t pick = data[0] % extensions.size();
    const int32_t fps = 1 + (data[0] / static_cast<int>(extensions.size())) % 25;
    const std::string_view extension = extensions[pick];
    const bool animation = extension == "gif" || extension == "webp" || extension == "apng";
    fuzzimport::loadBytes(data + 1, size - 1, std::string(extension), fps,
                          animation ? fuzzimport::Kind::animation : fuzzimport::Kind::video);
    return 0;
}
