// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/animation/ApngAnimationReader.h"

#include "platform/PlatformError.h"
#include "platform/video/FfmpegSupport.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>

namespace {

using ffmpeg::check;
using ffmpeg::dataCode;
using ffmpeg::CodecFreer;
using ffmpeg::fail;
using ffmpeg::FormatCloser;
using ffmpeg::FrameFreer;
using ffmpeg::PacketFreer;
using ffmpeg::ScalerFreer;

// Turns an APNG file into a run of premultiplied RGBA canvases, with FFmpeg doing the demuxing and
// compositing. The constructor opens the file, walks its packets once to collect the delays, then
// opens it again so that next() begins at the first frame; restart() is that same open. Each
// next() feeds packets to the decoder until it gives a frame, converts that frame to RGBA over the
// whole canvas and premultiplies it in place. All of this shares one State, so a canvas()
// reference shows whatever next() wrote last.
constexpr int64_t kLargestCanvasPixels = int64_t{64} << 20;

// The level is process-wide, so this quiets FFmpeg everywhere, not just in this reader.
void silenceLogging() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}


// Widened before the shift, as a uint8_t would promote to int, which 0x80 << 24 does not fit.
// Bytes 00 00 00 0D give 13.
uint32_t bigEndian(const uint8_t* bytes) {
    return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

// Gives c * a / 255 rounded to nearest without a division. For c = 200 and a = 128, t is 25728, t
// >> 8 is 100, and 25828 >> 8 gives 100.
inline uint8_t premultiplied(unsigned c, unsigned a) {
    unsigned t = c * a + 128;
    return static_cast<uint8_t>((t + (t >> 8)) >> 8);
}

}  // namespace

struct ApngAnimationReader::State {
    std::filesystem::path file;
    std::unique_ptr<AVFormatContext, FormatCloser> format;
    std::unique_ptr<AVCodecContext, CodecFreer> codec;
    std::unique_ptr<AVPacket, PacketFreer> packet{av_packet_alloc()};
    std::unique_ptr<AVFrame, FrameFreer> frame{av_frame_alloc()};
    std::unique_ptr<SwsContext, ScalerFreer> scaler;
    int scalerFormat = -1;
    int streamIndex = -1;
    int64_t width = 0, height = 0;
    int32_t timescale = 100000;
    std::vector<int64_t> delays;
    std::vector<uint8_t> canvas;
    bool draining = false;

    void open();
};

// Serves both the first opening and rewinding: it drops the old decoder and demuxer and builds new
// ones from file, leaving delays, canvas and scaler as they are.
void ApngAnimationReader::State::open() {
    codec.reset();
    format.reset();
    draining = false;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", "apng", 0);
    // The delays as written; a delay of zero shows for 1/10 s.
    av_dict_set(&options, "max_fps", "0", 0);
    av_dict_set(&options, "default_fps", "10", 0);
    // The explicit prefix keeps a colon in a file name from being taken for the end of a protocol
    // name.
    const std::string url = "file:" + file.string();
    AVFormatContext* context = nullptr;
    const int rc = avformat_open_input(&context, url.c_str(), av_find_input_format("apng"), &options);
    av_dict_free(&options);
    check(rc);
    // avformat_open_input frees the context itself on failure, so ownership is taken only after
    // the check.
    format.reset(context);
    if (context->nb_streams < 1 || context->streams[0]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) {
        fail(AVERROR_STREAM_NOT_FOUND);
    }
    AVStream* stream = context->streams[0];
    streamIndex = stream->index;
    const AVCodecParameters* parameters = stream->codecpar;
    if (parameters->width < 1 || parameters->height < 1 ||
        int64_t{parameters->width} * parameters->height > kLargestCanvasPixels) {
        throw PlatformError(std::strerror(ENOMEM));
    }
    const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id);
    if (decoder == nullptr) {
        fail(AVERROR_DECODER_NOT_FOUND);
    }
    codec.reset(avcodec_alloc_context3(decoder));
    if (!codec || !packet || !frame) {
        fail(AVERROR(ENOMEM));
    }
    check(avcodec_parameters_to_context(codec.get(), parameters));
    codec->thread_count = 1;
    codec->max_pixels = kLargestCanvasPixels;
    check(dataCode(avcodec_open2(codec.get(), decoder, nullptr)));
    width = parameters->width;
    height = parameters->height;
    if (stream->time_base.num == 1 && stream->time_base.den > 0) {
        timescale = stream->time_base.den;
    }
}

ApngAnimationReader::ApngAnimationReader(const std::filesystem::path& file)
    : state_(std::make_unique<State>()) {
    silenceLogging();
    State& s = *state_;
    s.file = file;
    s.open();
    for (;;) {
        const int rc = av_read_frame(s.format.get(), s.packet.get());
        if (rc < 0) {
            break;
        }
        if (s.packet->stream_index == s.streamIndex) {
            // FFmpeg keeps the delay in 32-bit ticks of 1/100000 s, so one over 21474 s wraps below
            // zero; the least it can stand for is far over any animation's limit all the same.
            const int64_t ticks = s.packet->duration;
            // A delay of 30000 s is 3000000000 ticks and arrives as -1294967296; adding 2^32
            // brings back 3000000000.
            s.delays.push_back(ticks < 0 ? ticks + (int64_t{1} << 32) : ticks);
        }
        av_packet_unref(s.packet.get());
    }
    if (s.delays.empty()) {
        fail(AVERROR_INVALIDDATA);
    }
    s.open();
    s.canvas.assign(static_cast<size_t>(s.width * s.height * 4), 0);
}

ApngAnimationReader::~ApngAnimationReader() = default;

int64_t ApngAnimationReader::width() const {
    return state_->width;
}

int64_t ApngAnimationReader::height() const {
    return state_->height;
}

const std::vector<int64_t>& ApngAnimationReader::delays() const {
    return state_->delays;
}

int32_t ApngAnimationReader::timescale() const {
    return state_->timescale;
}

void ApngAnimationReader::restart() {
    state_->open();
}

void ApngAnimationReader::next() {
    State& s = *state_;
    for (;;) {
        int rc = avcodec_receive_frame(s.codec.get(), s.frame.get());
        if (rc >= 0) {
            break;
        }
        // EAGAIN means the decoder wants another packet. While draining none can follow, so it is
        // reported as the end of the file.
        if (rc != AVERROR(EAGAIN) || s.draining) {
            fail(rc == AVERROR(EAGAIN) ? AVERROR_EOF : dataCode(rc));
        }
        rc = av_read_frame(s.format.get(), s.packet.get());
        if (rc < 0) {
            // Any failed read counts as the end of the packets; the null packet asks the decoder
            // for what it still holds.
            s.draining = true;
            avcodec_send_packet(s.codec.get(), nullptr);
            continue;
        }
        if (s.packet->stream_index != s.streamIndex) {
            av_packet_unref(s.packet.get());
            continue;
        }
        rc = avcodec_send_packet(s.codec.get(), s.packet.get());
        av_packet_unref(s.packet.get());
        check(dataCode(rc));
    }
    AVFrame* f = s.frame.get();
    // The canvas is sized once from the stream's dimensions, and sws_scale below writes as many
    // rows and columns as the frame has.
    if (f->width != s.width || f->height != s.height) {
        av_frame_unref(f);
        fail(AVERROR_INVALIDDATA);
    }
    if (!s.scaler || s.scalerFormat != f->format) {
        s.scaler.reset(sws_getContext(f->width, f->height, static_cast<AVPixelFormat>(f->format), f->width,
                                      f->height, AV_PIX_FMT_RGBA, SWS_POINT, nullptr, nullptr, nullptr));
        s.scalerFormat = f->format;
        if (!s.scaler) {
            av_frame_unref(f);
            fail(AVERROR(EINVAL));
        }
    }
    uint8_t* planes[4] = {s.canvas.data(), nullptr, nullptr, nullptr};
    int strides[4] = {static_cast<int>(s.width * 4), 0, 0, 0};
    sws_scale(s.scaler.get(), f->data, f->linesize, 0, f->height, planes, strides);
    av_frame_unref(f);
    // Opaque pixels would come out unchanged, so they are skipped. Working in place does not
    // disturb later frames, since the decoder composites on its own buffers and the canvas is
    // rewritten whole.
    for (size_t i = 0; i < s.canvas.size(); i += 4) {
        const unsigned a = s.canvas[i + 3];
        if (a != 255) {
            s.canvas[i] = premultiplied(s.canvas[i], a);
            s.canvas[i + 1] = premultiplied(s.canvas[i + 1], a);
            s.canvas[i + 2] = premultiplied(s.canvas[i + 2], a);
        }
    }
}

const std::vector<uint8_t>& ApngAnimationReader::canvas() const {
    return state_->canvas;
}

bool ApngAnimationReader::recognizes(const std::filesystem::path& file) noexcept {
    std::ifstream in(file, std::ios::binary);
    std::array<uint8_t, 8> bytes{};
    if (!in.read(reinterpret_cast<char*>(bytes.data()), 8) ||
        std::memcmp(bytes.data(), "\x89PNG\r\n\x1a\n", 8) != 0) {
        return false;
    }
    // Chunk headers up to the image data; a few hundred at most before an acTL would be unusual.
    for (int chunk = 0; chunk < 1000; ++chunk) {
        if (!in.read(reinterpret_cast<char*>(bytes.data()), 8)) {
            return false;
        }
        const uint32_t length = bigEndian(bytes.data());
        if (std::memcmp(bytes.data() + 4, "acTL", 4) == 0) {
            return true;
        }
        // The animation control chunk has to precede IDAT, so reaching the image data settles it
        // as a still picture; PNG also limits chunk lengths to 2^31 - 1.
        if (std::memcmp(bytes.data() + 4, "IDAT", 4) == 0 || length > 0x7fffffff) {
            return false;
        }
        // Skips the chunk's data and its 4-byte CRC: 17 bytes for a 13-byte IHDR. A seek beyond
        // the end makes the next read fail and the answer false.
        in.seekg(static_cast<std::streamoff>(length) + 4, std::ios::cur);
    }
    return false;
}
