// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/video/FfmpegVideoDecoder.h"

#include "platform/video/FfmpegVideoSource.h"

// The source's constructor opens the file and throws on failure, so neither method returns null;
// they differ only in the thread count passed.
std::unique_ptr<VideoSource> FfmpegVideoDecoder::open(const std::filesystem::path& file) {
    return std::make_unique<FfmpegVideoSource>(file, decoderThreads_);
}

std::unique_ptr<VideoSource> FfmpegVideoDecoder::openForFew(const std::filesystem::path& file) {
    return std::make_unique<FfmpegVideoSource>(file, 1);
}
