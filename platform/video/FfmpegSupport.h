// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What every user of FFmpeg's libraries here shares: their error codes as PlatformError with FFmpeg's
// own text, and owners that free their objects.

#include "platform/PlatformError.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <string>

namespace ffmpeg {

inline std::string errorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

[[noreturn]] inline void fail(int code) {
    throw PlatformError(errorText(code));
}

// A code from a demuxer or decoder reading the file's data. Many of them refuse what they cannot use with
// a bare -1, which av_strerror reads as EPERM, "Operation not permitted"; that blames the user's rights
// for a damaged file, so it reads as invalid data instead.
inline int dataCode(int code) {
    return code == AVERROR(EPERM) ? AVERROR_INVALIDDATA : code;
}

// Throws for FFmpeg's negative results.
inline void check(int code) {
    if (code < 0) {
        fail(code);
    }
}

struct FormatCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecFreer {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct PacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameFreer {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct ScalerFreer {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};

}  // namespace ffmpeg
