// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/animation/AnimatedPictureDecoder.h"

#include "platform/PlatformError.h"
#include "platform/animation/AnimatedPictureSource.h"
#include "platform/animation/ApngAnimationReader.h"
#include "platform/animation/GifAnimationReader.h"
#include "platform/animation/WebpAnimationReader.h"

#include <array>
#include <cstring>
#include <fstream>

// Chooses a reader by the file's content: at most its first 64 bytes for GIF and WebP, the file
// itself for APNG. A recognised animation is wrapped in an AnimatedPictureSource that owns its
// reader; what is left goes to clips_. The block around the stream closes the file before a reader
// opens it again.
std::unique_ptr<VideoSource> AnimatedPictureDecoder::open(const std::filesystem::path& file) {
    std::array<uint8_t, 64> head{};
    size_t length = 0;
    {
        std::ifstream in(file, std::ios::binary);
        if (in) {
            in.read(reinterpret_cast<char*>(head.data()), head.size());
            length = static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0));
        }
    }
    if (GifAnimationReader::recognizes(head.data(), length)) {
        return std::make_unique<AnimatedPictureSource>(std::make_unique<GifAnimationReader>(file));
    }
    if (WebpAnimationReader::recognizes(head.data(), length)) {
        return std::make_unique<AnimatedPictureSource>(std::make_unique<WebpAnimationReader>(file));
    }
    if (ApngAnimationReader::recognizes(file)) {
        return std::make_unique<AnimatedPictureSource>(std::make_unique<ApngAnimationReader>(file));
    }
    // Reached only when no animation was recognised, so these signatures now mean a still PNG or
    // WebP. The length checks keep leftover zeros in head from being compared as file content.
    const bool picture = (length >= 8 && std::memcmp(head.data(), "\x89PNG\r\n\x1a\n", 8) == 0) ||
                         (length >= 12 && std::memcmp(head.data(), "RIFF", 4) == 0 &&
                          std::memcmp(head.data() + 8, "WEBP", 4) == 0);
    if (picture) {
        throw PlatformError("Invalid data found when processing input");
    }
    return clips_.open(file);
}
