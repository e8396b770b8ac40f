// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/VideoDecoder.h"

// Opens clips in MPEG-4/QuickTime/3GP, Matroska/WebM, AVI, MPEG-TS and Ogg containers with FFmpeg.
// Other containers are refused whatever their name, and nothing but local files is read.
class FfmpegVideoDecoder final : public VideoDecoder {
public:
    // `decoderThreads` as for FfmpegVideoSource: 0 lets each clip choose.
    explicit FfmpegVideoDecoder(int decoderThreads = 0) : decoderThreads_(decoderThreads) {}

    // An FfmpegVideoSource for the file. Throws PlatformError with FFmpeg's text when it cannot be opened.
    std::unique_ptr<VideoSource> open(const std::filesystem::path& file) override;
    // With one decoding thread: frame threads must each be handed a packet before the first picture
    // comes out, which costs more than they save over a picture or two.
    std::unique_ptr<VideoSource> openForFew(const std::filesystem::path& file) override;

private:
    int decoderThreads_;
};
