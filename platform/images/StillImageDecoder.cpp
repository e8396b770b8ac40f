// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/images/StillImageDecoder.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <string>

namespace {

// Chooses a decoder from the file's first bytes: what HeifImageDecoder recognizes goes to libheif,
// everything else to Qt. Only when Qt returns null does a .heic or .heif name, in any letter case,
// earn a try with libheif.
bool hasHeifExtension(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".heic" || extension == ".heif";
}

}  // namespace

std::unique_ptr<ImageSource> StillImageDecoder::open(const std::filesystem::path& file) {
    std::array<uint8_t, 64> head{};
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        return nullptr;
    }
    stream.read(reinterpret_cast<char*>(head.data()), head.size());
    // A file shorter than the buffer is no failure: gcount gives the bytes really read, which
    // keeps the zeros behind them out of the check.
    auto length = static_cast<size_t>(std::max<std::streamsize>(stream.gcount(), 0));
    stream.close();

    if (HeifImageDecoder::recognizes({head.data(), length})) {
        return heif_.open(file);
    }
    if (auto source = qt_.open(file)) {
        return source;
    }
    return hasHeifExtension(file) ? heif_.open(file) : nullptr;
}
