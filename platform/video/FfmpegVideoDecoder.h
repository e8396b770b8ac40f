#pragma once

#include "platform/VideoDecoder.h"

// Opens clips in MPEG-4/QuickTime/3GP, Matroska/WebM, AVI, MPEG-TS and Ogg containers with FFmpeg.
// Other containers are refused whatever their name, and nothing but local files is read.
class FfmpegVideoDecoder final : public VideoDecoder {
public:
    // An FfmpegVideoSource for the file. Throws PlatformError with FFmpeg's text when it cannot be opened.
    std::unique_ptr<VideoSource> open(const std::filesystem::path& file) override;
};
