// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/NumberedClip.h"

#include "platform/video/FfmpegSupport.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace {

// Encodes numbered test pictures into a container file through FFmpeg's libraries. The container
// is chosen first because its flags affect the encoder setup, the encoder is opened before the
// stream is described from it, and the header precedes the packets. One frame and one packet are
// then reused for the whole clip. A negative FFmpeg code passed to the checks becomes an
// exception, and the owning pointers release what was built so far.
void check(int code, const char* what) {
    if (code < 0) {
        throw std::runtime_error(std::string(what) + ": " + ffmpeg::errorText(code));
    }
}

// The file is closed first, while the context still holds its handle. The handle is null if setup
// failed before the file was opened.
struct OutputCloser {
    void operator()(AVFormatContext* context) const {
        if (context->pb != nullptr) {
            avio_closep(&context->pb);
        }
        avformat_free_context(context);
    }
};
using ffmpeg::CodecFreer;
using ffmpeg::FrameFreer;
using ffmpeg::PacketFreer;

constexpr int kWidth = 64;
constexpr int kHeight = 36;

void drawNumber(AVFrame& frame, int64_t number) {
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // Pixel (20, 30) falls in column 2, row 1, so block 2 + 8 = 10 shows bit 10. With 16
            // blocks the pictures repeat after 65536 frames.
            const int block = x / 8 + 8 * (y / 18);
            frame.data[0][y * frame.linesize[0] + x] = (number >> block & 1) != 0 ? 235 : 16;
        }
    }
    // The two chroma planes have half the size each way; 128 is neutral, leaving the picture grey.
    for (int plane = 1; plane < 3; ++plane) {
        for (int y = 0; y < kHeight / 2; ++y) {
            for (int x = 0; x < kWidth / 2; ++x) {
                frame.data[plane][y * frame.linesize[plane] + x] = 128;
            }
        }
    }
}

// Sends `frame` (or the end, for nullptr) and writes every packet the encoder gives back.
void encode(AVCodecContext& codec, AVFormatContext& output, AVStream& stream, AVPacket& packet,
            const AVFrame* frame) {
    check(avcodec_send_frame(&codec, frame), "encoding");
    for (;;) {
        const int rc = avcodec_receive_packet(&codec, &packet);
        // These codes mean "needs another frame" and "fully drained". Both are negative, so they
        // must be caught before the check below throws.
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) {
            return;
        }
        check(rc, "encoding");
        packet.duration = 1;  // one frame: without it the last frame would have no length
        // Writing the header may have changed the stream's time base from 1/fps. The duration is
        // set beforehand so that it is converted too.
        av_packet_rescale_ts(&packet, codec.time_base, stream.time_base);
        packet.stream_index = stream.index;
        check(av_interleaved_write_frame(&output, &packet), "writing");
    }
}

}  // namespace

void writeNumberedClip(const std::filesystem::path& file, int64_t frames, int fps) {
    AVFormatContext* made = nullptr;
    check(avformat_alloc_output_context2(&made, nullptr, nullptr, file.c_str()), "choosing the container");
    std::unique_ptr<AVFormatContext, OutputCloser> output(made);

    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (encoder == nullptr) {
        throw std::runtime_error("FFmpeg has no MPEG-4 Part 2 encoder");
    }
    std::unique_ptr<AVCodecContext, CodecFreer> codec(avcodec_alloc_context3(encoder));
    AVStream* stream = avformat_new_stream(output.get(), nullptr);
    std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
    std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    if (!codec || stream == nullptr || !frame || !packet) {
        check(AVERROR(ENOMEM), "allocating");
    }
    codec->width = kWidth;
    codec->height = kHeight;
    codec->pix_fmt = AV_PIX_FMT_YUV420P;
    codec->time_base = AVRational{1, fps};
    codec->framerate = AVRational{fps, 1};
    codec->gop_size = fps;
    codec->max_b_frames = 0;
    codec->thread_count = 1;
    // A fixed fine quantizer keeps the blocks plainly bright or dark.
    codec->flags |= AV_CODEC_FLAG_QSCALE;
    codec->global_quality = FF_QP2LAMBDA * 2;
    // Such containers store the codec headers once, up front; the encoder must know before it is
    // opened.
    if ((output->oformat->flags & AVFMT_GLOBALHEADER) != 0) {
        codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    check(avcodec_open2(codec.get(), encoder, nullptr), "opening the encoder");
    check(avcodec_parameters_from_context(stream->codecpar, codec.get()), "describing the stream");
    stream->time_base = codec->time_base;
    check(avio_open(&output->pb, file.c_str(), AVIO_FLAG_WRITE), "creating the file");
    check(avformat_write_header(output.get(), nullptr), "writing the header");

    frame->format = codec->pix_fmt;
    frame->width = kWidth;
    frame->height = kHeight;
    check(av_frame_get_buffer(frame.get(), 0), "allocating a picture");
    for (int64_t n = 0; n < frames; ++n) {
        // The encoder may still hold a reference to the previous picture, so drawing needs a
        // buffer of its own.
        check(av_frame_make_writable(frame.get()), "allocating a picture");
        drawNumber(*frame, n);
        frame->pts = n;
        frame->quality = codec->global_quality;
        encode(*codec, *output, *stream, *packet, frame.get());
    }
    // Drains delayed packets, which must be written before the trailer.
    encode(*codec, *output, *stream, *packet, nullptr);
    check(av_write_trailer(output.get()), "finishing the file");
}
