#include "platform/video/FfmpegVideoSource.h"

#include "platform/PlatformError.h"
#include "platform/video/Orientation.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/cpu.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <limits>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int64_t noTimestamp = std::numeric_limits<int64_t>::min();  // AV_NOPTS_VALUE
static_assert(noTimestamp == static_cast<int64_t>(UINT64_C(0x8000000000000000)));

// Pictures are never larger than this on a side, whatever the caller's maximum or the sample aspect ratio.
constexpr int64_t largestSide = 16384;
// Most pixels of one decoded picture, the same cap as still images: a few bytes of parameter set can
// otherwise declare pictures of gigabytes.
constexpr int64_t largestPicturePixels = int64_t{64} << 20;
// Decoding threads at most: a 1080p clip decodes 2.4× as fast with 16 as with 4, for 80 MB more.
constexpr int largestDecoderThreads = 16;
// Conversion threads: swscale splits a picture into bands of rows, one per thread, with the same bytes
// as one thread; past eight the bands are too short to pay for the hand-over.
constexpr int largestScalerThreads = 8;
// A key frame this many samples past the last packet read is worth a seek rather than decoding onward:
// more than the frames a threaded decoder holds in flight, which a seek throws away.
constexpr int seekAheadSamples = 32;

void silenceLogging() {
    static std::once_flag once;
    std::call_once(once, [] {
        av_log_set_level(AV_LOG_QUIET);
        av_log_set_callback([](void*, int, const char*, va_list) {});
    });
}

std::string errorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

[[noreturn]] void fail(int code) {
    throw PlatformError(errorText(code));
}

void check(int code) {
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

int64_t frameDuration(const AVFrame* frame) {
#if LIBAVUTIL_VERSION_INT >= AV_VERSION_INT(57, 30, 100)
    return frame->duration;
#else
    return frame->pkt_duration;
#endif
}

const int32_t* displayMatrix(const AVStream* stream, int32_t (&storage)[9]) {
    const uint8_t* data = nullptr;
    size_t size = 0;
#if LIBAVFORMAT_VERSION_INT >= AV_VERSION_INT(60, 15, 100)
    const AVPacketSideData* side = av_packet_side_data_get(
        stream->codecpar->coded_side_data, stream->codecpar->nb_coded_side_data, AV_PKT_DATA_DISPLAYMATRIX);
    if (side != nullptr) {
        data = side->data;
        size = side->size;
    }
#else
    data = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
#endif
    if (data == nullptr || size < sizeof storage) {
        return nullptr;
    }
    std::memcpy(storage, data, sizeof storage);
    return storage;
}

// Exact c·a/255, rounded.
inline uint8_t premultiplied(unsigned c, unsigned a) {
    unsigned t = c * a + 128;
    return static_cast<uint8_t>((t + (t >> 8)) >> 8);
}

void premultiply(uint8_t* rgba, int64_t pixels) {
    for (int64_t i = 0; i < pixels; ++i, rgba += 4) {
        unsigned a = rgba[3];
        if (a != 255) {
            rgba[0] = premultiplied(rgba[0], a);
            rgba[1] = premultiplied(rgba[1], a);
            rgba[2] = premultiplied(rgba[2], a);
        }
    }
}

// A scaler to RGBA that threads its bands of rows; nothing when swscale refuses the conversion.
SwsContext* makeScaler(int width, int height, AVPixelFormat format, int targetWidth, int targetHeight,
                       int flags) {
    SwsContext* context = sws_alloc_context();
    if (context == nullptr) {
        return nullptr;
    }
    const int threads = std::clamp(av_cpu_count(), 1, largestScalerThreads);
    const bool set = av_opt_set_int(context, "srcw", width, 0) >= 0 &&
                     av_opt_set_int(context, "srch", height, 0) >= 0 &&
                     av_opt_set_int(context, "src_format", format, 0) >= 0 &&
                     av_opt_set_int(context, "dstw", targetWidth, 0) >= 0 &&
                     av_opt_set_int(context, "dsth", targetHeight, 0) >= 0 &&
                     av_opt_set_int(context, "dst_format", AV_PIX_FMT_RGBA, 0) >= 0 &&
                     av_opt_set_int(context, "sws_flags", flags, 0) >= 0 &&
                     av_opt_set_int(context, "threads", threads, 0) >= 0;
    if (!set || sws_init_context(context, nullptr, nullptr) < 0) {
        sws_freeContext(context);
        return nullptr;
    }
    return context;
}

}  // namespace

struct FfmpegVideoSource::State {
    std::unique_ptr<AVFormatContext, FormatCloser> format;
    std::unique_ptr<AVCodecContext, CodecFreer> codec;
    std::unique_ptr<AVPacket, PacketFreer> packet;
    std::unique_ptr<AVFrame, FrameFreer> current;
    std::unique_ptr<AVFrame, FrameFreer> next;
    AVStream* stream = nullptr;

    double seconds = std::numeric_limits<double>::quiet_NaN();
    SizeF displaySize;
    Orientation orientation;
    int64_t maxWidth = 4096;
    int64_t maxHeight = 4096;

    // Decoding position. `current` holds the frame at or before the last request, `next` the frame
    // after it once decoded; their timestamps increase strictly.
    bool hasCurrent = false;
    bool hasNext = false;
    bool ended = false;     // no frame follows the current one
    bool draining = false;  // no more packets go to the decoder
    bool atStart = true;    // the decoder started at the first packet, so its first frame is the clip's
    int64_t currentPts = 0;
    int64_t nextPts = 0;
    int64_t lastPts = noTimestamp;      // of the last frame handed out by produce
    int64_t firstPts = noTimestamp;     // of the clip's first frame, once seen
    int64_t lastReadDts = noTimestamp;  // of the last video packet read
    int64_t landingDts = noTimestamp;   // of the first video packet read after a seek
    int endCode = AVERROR_EOF;          // why the clip ended: its end, or a damaged packet
    int64_t decoded = 0;
    int64_t seekCount = 0;
    uint64_t serial = 0;  // changes with the current frame

    // Frames that no request will show need not be decoded: requests are expected to go on at the step
    // between the last two, and a packet whose frame none of them falls in is sent for the decoder to
    // drop if nothing refers to it. Should a dropped frame turn out to be needed after all, the request
    // is answered again without dropping, for good.
    bool dropping = true;
    std::optional<MediaTime> lastRequest;
    int64_t step = 0;           // value between the last two requests of one timescale; 0 for none
    std::set<int64_t> dropped;  // pts of the frames sent to be dropped since the last seek, after current

    // Conversion, reused across pictures.
    std::unique_ptr<SwsContext, ScalerFreer> scaler;
    struct ScalerKey {
        int width = 0, height = 0, format = -1, targetWidth = 0, targetHeight = 0, flags = 0;
        int space = -1, range = -1;
        bool operator==(const ScalerKey&) const = default;
    } scalerKey;
    std::vector<uint8_t> turned;
    SharedPicture lastPicture;
    uint64_t lastSerial = 0;
    int64_t lastMaxWidth = 0;
    int64_t lastMaxHeight = 0;

    void open(const std::filesystem::path& file);
    void position(int64_t target);
    void seekTo(int64_t target);
    bool farAhead(int64_t target) const;
    void advance(int64_t target);
    bool produce(AVFrame* frame, int64_t& pts);
    bool receive(AVFrame* frame);
    int64_t endOfLast() const;
    void restart(bool fromStart);
    void invalidate();
    int64_t ticks(MediaTime time) const;
    void expect(MediaTime time);
    bool droppable(const AVPacket& sent) const;
    bool droppedWithin(int64_t target) const;
    void locate(int64_t target);
    SharedPicture convert();
    void scaleInto(const AVFrame* frame, uint8_t* target, int64_t width, int64_t height);
};

void FfmpegVideoSource::State::open(const std::filesystem::path& file) {
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    // The container is probed from the content, but only these demuxers may take it: MPEG-4/QuickTime
    // (with 3GP), Matroska/WebM, AVI, MPEG-TS (with M2TS) and Ogg. The image demuxers and the many
    // rarely used ones stay out of reach of a file that merely claims a video name.
    av_dict_set(&options, "format_whitelist", "mov,matroska,avi,mpegts,ogg", 0);
    // The prefix keeps a colon in the file name from being read as a protocol.
    const std::string url = "file:" + file.string();
    AVFormatContext* context = nullptr;
    int rc = avformat_open_input(&context, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    // A file probed as another format is refused with "Invalid argument"; it is data we cannot read.
    check(rc == AVERROR(EINVAL) ? AVERROR_INVALIDDATA : rc);
    format.reset(context);
    // Probing decodes a picture too, so the cap must hold there as well.
    std::vector<AVDictionary*> probeOptions(context->nb_streams, nullptr);
    for (AVDictionary*& streamOptions : probeOptions) {
        av_dict_set_int(&streamOptions, "max_pixels", largestPicturePixels, 0);
    }
    rc = avformat_find_stream_info(context, probeOptions.data());
    for (AVDictionary*& streamOptions : probeOptions) {
        av_dict_free(&streamOptions);
    }
    check(rc);

    for (unsigned i = 0; i < context->nb_streams; ++i) {
        AVStream* candidate = context->streams[i];
        if (stream == nullptr && candidate->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
            (candidate->disposition & AV_DISPOSITION_ATTACHED_PIC) == 0) {
            stream = candidate;
        } else {
            candidate->discard = AVDISCARD_ALL;
        }
    }

    if (stream != nullptr && stream->duration != noTimestamp && stream->duration > 0) {
        seconds = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
    } else if (context->duration != noTimestamp) {
        seconds = static_cast<double>(context->duration) / AV_TIME_BASE;
    }
    if (stream == nullptr) {
        return;
    }

    const AVCodecParameters* parameters = stream->codecpar;
    check(av_image_check_size(static_cast<unsigned>(parameters->width),
                              static_cast<unsigned>(parameters->height), 0, nullptr));
    const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id);
    if (decoder == nullptr) {
        fail(AVERROR_DECODER_NOT_FOUND);
    }
    codec.reset(avcodec_alloc_context3(decoder));
    packet.reset(av_packet_alloc());
    current.reset(av_frame_alloc());
    next.reset(av_frame_alloc());
    if (!codec || !packet || !current || !next) {
        fail(AVERROR(ENOMEM));
    }
    check(avcodec_parameters_to_context(codec.get(), parameters));
    codec->pkt_timebase = stream->time_base;
    // One thread more than processors, as FFmpeg picks by itself: frame threads wait on their reference
    // pictures, and the spare one keeps the processors busy meanwhile. Each keeps about 9 MB of pictures
    // alive on a 1080p clip, hence the cap.
    codec->thread_count = std::min(av_cpu_count() + 1, largestDecoderThreads);
    codec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    codec->max_pixels = largestPicturePixels;
    check(avcodec_open2(codec.get(), decoder, nullptr));

    displaySize = {static_cast<double>(parameters->width), static_cast<double>(parameters->height)};
    AVRational aspect = av_guess_sample_aspect_ratio(context, stream, nullptr);
    if (aspect.num > 0 && aspect.den > 0 && aspect.num != aspect.den) {
        displaySize.width = displaySize.width * aspect.num / aspect.den;
    }
    int32_t matrix[9];
    orientation = Orientation::fromDisplayMatrix(displayMatrix(stream, matrix));
}

void FfmpegVideoSource::State::position(int64_t target) {
    if (firstPts != noTimestamp) {
        target = std::max(target, firstPts);
    }
    const bool forward = hasCurrent ? target >= currentPts : atStart;
    if (!forward || farAhead(target)) {
        seekTo(target);
    } else if (!hasCurrent) {
        if (!produce(current.get(), currentPts)) {
            ended = true;
            fail(endCode);
        }
        hasCurrent = true;
        ++serial;
        firstPts = currentPts;
    }
    advance(target);
}

bool FfmpegVideoSource::State::farAhead(int64_t target) const {
    // The index holds decoding times, which run ahead of presentation by the reordering delay.
    int64_t frameTicks = 0;
    if (stream->avg_frame_rate.num > 0 && stream->avg_frame_rate.den > 0) {
        frameTicks = av_rescale_q(1, av_inv_q(stream->avg_frame_rate), stream->time_base);
    }
    const int key =
        av_index_search_timestamp(stream, target - codec->has_b_frames * frameTicks, AVSEEK_FLAG_BACKWARD);
    if (key < 0) {
        return false;
    }
    const int read =
        lastReadDts == noTimestamp
            ? -1
            : av_index_search_timestamp(stream, lastReadDts, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY);
    return key - read > seekAheadSamples;
}

void FfmpegVideoSource::State::restart(bool fromStart) {
    ++seekCount;
    avcodec_flush_buffers(codec.get());
    av_frame_unref(current.get());
    av_frame_unref(next.get());
    hasCurrent = hasNext = ended = draining = false;
    atStart = fromStart;
    lastPts = noTimestamp;
    landingDts = noTimestamp;
    endCode = AVERROR_EOF;
    dropped.clear();
    ++serial;
}

void FfmpegVideoSource::State::seekTo(int64_t target) {
    const AVIndexEntry* first = avformat_index_get_entry(stream, 0);
    const int64_t start =
        first != nullptr ? first->timestamp : (stream->start_time != noTimestamp ? stream->start_time : 0);
    // The index holds decoding times, so with reordered frames the key frame found for `target` may be
    // shown after it; then step back one key frame. After a few steps, decode from the start.
    int64_t timestamp = target;
    for (int attempt = 0;; ++attempt) {
        const bool fromStart = attempt >= 3 || timestamp <= start;
        int rc =
            av_seek_frame(format.get(), stream->index, fromStart ? start : timestamp, AVSEEK_FLAG_BACKWARD);
        if (rc < 0) {
            if (fromStart) {
                invalidate();
                fail(rc);
            }
            timestamp = start;
            continue;
        }
        restart(fromStart);
        if (!produce(current.get(), currentPts)) {
            if (fromStart) {
                ended = true;
                fail(endCode);
            }
            timestamp = start;
            continue;
        }
        hasCurrent = true;
        const bool landedAtStart = fromStart || (landingDts != noTimestamp && landingDts <= start);
        if (landedAtStart) {
            firstPts = currentPts;
        }
        if (currentPts <= target || landedAtStart) {
            return;
        }
        timestamp = landingDts != noTimestamp ? landingDts - 1 : start;
    }
}

void FfmpegVideoSource::State::advance(int64_t target) {
    for (;;) {
        if (!hasNext && !ended) {
            hasNext = produce(next.get(), nextPts);
            ended = !hasNext;
        }
        if (hasNext) {
            if (target < nextPts) {
                return;
            }
            std::swap(current, next);
            av_frame_unref(next.get());
            currentPts = nextPts;
            hasNext = false;
            ++serial;
            continue;
        }
        if (target < endOfLast()) {
            return;
        }
        fail(endCode);
    }
}

bool FfmpegVideoSource::State::produce(AVFrame* frame, int64_t& pts) {
    // Frames without a timestamp, or not after the previous one, have no interval of their own.
    while (receive(frame)) {
        const int64_t timestamp = frame->best_effort_timestamp;
        if (timestamp != noTimestamp && (lastPts == noTimestamp || timestamp > lastPts)) {
            lastPts = pts = timestamp;
            return true;
        }
        av_frame_unref(frame);
    }
    return false;
}

// The decoder's next frame. False when the clip ends, at its end or at the first packet that cannot be
// read or decoded; endCode then says why.
bool FfmpegVideoSource::State::receive(AVFrame* frame) {
    for (;;) {
        int rc = avcodec_receive_frame(codec.get(), frame);
        if (rc >= 0) {
            ++decoded;
            return true;
        }
        if (rc == AVERROR_EOF || (rc == AVERROR(EAGAIN) && draining)) {
            return false;
        }
        if (rc != AVERROR(EAGAIN)) {
            endCode = rc;
            return false;
        }
        rc = av_read_frame(format.get(), packet.get());
        if (rc < 0) {
            endCode = rc;
            draining = true;
            rc = avcodec_send_packet(codec.get(), nullptr);
            if (rc < 0 && rc != AVERROR_EOF) {
                fail(rc);
            }
            continue;
        }
        if (packet->stream_index != stream->index) {
            av_packet_unref(packet.get());
            continue;
        }
        if (packet->dts != noTimestamp) {
            lastReadDts = packet->dts;
            if (landingDts == noTimestamp) {
                landingDts = packet->dts;
            }
        }
        const bool drop = dropping && droppable(*packet);
        if (drop) {
            dropped.insert(packet->pts);
        }
        codec->skip_frame = drop ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
        rc = avcodec_send_packet(codec.get(), packet.get());
        av_packet_unref(packet.get());
        if (rc < 0) {
            // A damaged packet ends the clip there; the frames before it still count.
            endCode = rc;
            draining = true;
            avcodec_send_packet(codec.get(), nullptr);
        }
    }
}

int64_t FfmpegVideoSource::State::endOfLast() const {
    const int64_t length = frameDuration(current.get());
    if (length > 0) {
        return currentPts + length;
    }
    if (stream->duration != noTimestamp && stream->duration > 0) {
        const int64_t end = (stream->start_time != noTimestamp ? stream->start_time : 0) + stream->duration;
        if (end > currentPts) {
            return end;
        }
    }
    return currentPts + 1;
}

void FfmpegVideoSource::State::invalidate() {
    hasCurrent = hasNext = ended = false;
    atStart = false;
    ++serial;
}

// The last tick at or before `time`: pts ≤ time exactly when pts ≤ ticks(time), and time < pts likewise.
int64_t FfmpegVideoSource::State::ticks(MediaTime time) const {
    const AVRational base = stream->time_base;
    const int64_t tick =
        av_rescale_rnd(time.value, base.den, static_cast<int64_t>(time.timescale) * base.num, AV_ROUND_DOWN);
    // Times count from the stream's start: MPEG-TS and Ogg clocks seldom begin at zero.
    const int64_t origin = stream->start_time != noTimestamp ? stream->start_time : 0;
    if (tick < 0 || (origin > 0 && tick > std::numeric_limits<int64_t>::max() - origin)) {
        return std::numeric_limits<int64_t>::max();  // below 0 only by overflow
    }
    return tick + origin;
}

void FfmpegVideoSource::State::expect(MediaTime time) {
    const bool onward =
        lastRequest && lastRequest->timescale == time.timescale && time.value > lastRequest->value;
    step = onward ? time.value - lastRequest->value : 0;
    lastRequest = time;
}

// Whether no request, the current one or those expected after it, falls in the frame of `sent`, whose
// interval is taken from the packet's own duration. Key frames are always decoded.
bool FfmpegVideoSource::State::droppable(const AVPacket& sent) const {
    if (step <= 0 || !lastRequest || (sent.flags & AV_PKT_FLAG_KEY) != 0 || sent.pts == noTimestamp ||
        sent.duration <= 0) {
        return false;
    }
    const int64_t begin = sent.pts;
    const int64_t end = sent.pts + sent.duration;
    MediaTime time = *lastRequest;
    // A packet is read at most a few dozen frames ahead of the request, so a few steps decide.
    for (int k = 0; k < 64; ++k, time.value += step) {
        const int64_t tick = ticks(time);
        if (tick >= end) {
            return true;
        }
        if (tick >= begin) {
            return false;
        }
    }
    return false;
}

// Whether a dropped frame starts after the current one and at or before `target`: it, not the current
// frame, would have been the picture.
bool FfmpegVideoSource::State::droppedWithin(int64_t target) const {
    const auto after = dropped.upper_bound(currentPts);
    return after != dropped.end() && *after <= target;
}

// Positions at `target`, then makes sure no dropped frame was the one to show; if one was, or if a
// failure may have come from dropping, positions again with every frame decoded.
void FfmpegVideoSource::State::locate(int64_t target) {
    for (bool again = false;; again = true) {
        try {
            position(target);
        } catch (...) {
            const bool suspect = !again && !dropped.empty();
            // Past the end the position is still sound; after any other failure the next request seeks.
            if (suspect || !hasCurrent || !ended) {
                invalidate();
            }
            if (!suspect) {
                throw;
            }
            dropping = false;
            dropped.clear();
            continue;
        }
        if (again || !droppedWithin(target)) {
            break;
        }
        dropping = false;
        dropped.clear();
        invalidate();
    }
    dropped.erase(dropped.begin(), dropped.upper_bound(currentPts));
}

SharedPicture FfmpegVideoSource::State::convert() {
    if (lastPicture && lastSerial == serial && lastMaxWidth == maxWidth && lastMaxHeight == maxHeight) {
        return lastPicture;
    }
    const AVFrame* frame = current.get();
    const auto sourceFormat = static_cast<AVPixelFormat>(frame->format);
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(sourceFormat);
    if (frame->width <= 0 || frame->height <= 0 || descriptor == nullptr) {
        fail(AVERROR_INVALIDDATA);
    }

    // Fit the upright display size into the maximum, never enlarging.
    const SizeF upright = orientation.upright(displaySize);
    const double scale = std::min({1.0, static_cast<double>(maxWidth) / upright.width,
                                   static_cast<double>(maxHeight) / upright.height});
    const int64_t width = std::clamp<int64_t>(std::llround(upright.width * scale), 1, largestSide);
    const int64_t height = std::clamp<int64_t>(std::llround(upright.height * scale), 1, largestSide);
    const int64_t scaledWidth = orientation.swapsAxes() ? height : width;
    const int64_t scaledHeight = orientation.swapsAxes() ? width : height;
    check(av_image_check_size(static_cast<unsigned>(width), static_cast<unsigned>(height), 0, nullptr));

    const bool alpha = (descriptor->flags & AV_PIX_FMT_FLAG_ALPHA) != 0;
    const bool yuv = (descriptor->flags & AV_PIX_FMT_FLAG_RGB) == 0 && descriptor->nb_components >= 3;
    ScalerKey key;
    key.width = frame->width;
    key.height = frame->height;
    key.format = frame->format;
    key.targetWidth = static_cast<int>(scaledWidth);
    key.targetHeight = static_cast<int>(scaledHeight);
    // Area averaging for reductions; bicubic with full chroma where pixels are widened. A picture of
    // the source's size takes swscale's direct path, which the accuracy flags would turn off (3× slower).
    const bool reduced = scaledWidth <= frame->width && scaledHeight <= frame->height;
    const bool sameSize = scaledWidth == frame->width && scaledHeight == frame->height;
    key.flags = sameSize  ? SWS_POINT
                : reduced ? SWS_AREA | SWS_ACCURATE_RND
                          : SWS_BICUBIC | SWS_FULL_CHR_H_INT;
    if (yuv) {
        key.space = frame->colorspace;
        if (key.space == AVCOL_SPC_UNSPECIFIED || key.space == AVCOL_SPC_RGB) {
            // Untagged high-definition video is almost always BT.709.
            key.space = frame->height >= 720 ? SWS_CS_ITU709 : SWS_CS_DEFAULT;
        }
        const bool jpegFormat = sourceFormat == AV_PIX_FMT_YUVJ420P || sourceFormat == AV_PIX_FMT_YUVJ422P ||
                                sourceFormat == AV_PIX_FMT_YUVJ444P || sourceFormat == AV_PIX_FMT_YUVJ440P ||
                                sourceFormat == AV_PIX_FMT_YUVJ411P;
        key.range = frame->color_range == AVCOL_RANGE_JPEG || jpegFormat ? 1 : 0;
    }
    if (!scaler || !(key == scalerKey)) {
        scaler.reset();
        scalerKey = {};
        scaler.reset(
            makeScaler(key.width, key.height, sourceFormat, key.targetWidth, key.targetHeight, key.flags));
        if (!scaler) {
            fail(AVERROR(EINVAL));
        }
        if (yuv) {
            sws_setColorspaceDetails(scaler.get(), sws_getCoefficients(key.space), key.range,
                                     sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
        }
        scalerKey = key;
    }

    auto picture = std::make_shared<Picture>();
    picture->width = width;
    picture->height = height;
    picture->hasAlpha = alpha;
    picture->rgba.resize(static_cast<size_t>(width * height * 4));
    const bool turning = !(orientation == Orientation{});
    if (turning) {
        turned.resize(picture->rgba.size());
    }
    uint8_t* target = turning ? turned.data() : picture->rgba.data();
    scaleInto(frame, target, scaledWidth, scaledHeight);
    if (alpha) {
        premultiply(target, scaledWidth * scaledHeight);
    }
    if (turning) {
        orientation.apply(turned.data(), scaledWidth, scaledHeight, picture->rgba.data());
    }

    lastPicture = picture;
    lastSerial = serial;
    lastMaxWidth = maxWidth;
    lastMaxHeight = maxHeight;
    return picture;
}

// Converts `frame` into `target`, rows of width × 4 bytes. The target is lent to swscale as a buffer it
// does not own, so that its threads write straight into the picture.
void FfmpegVideoSource::State::scaleInto(const AVFrame* frame, uint8_t* target, int64_t width,
                                         int64_t height) {
    std::unique_ptr<AVFrame, FrameFreer> output(av_frame_alloc());
    if (!output) {
        fail(AVERROR(ENOMEM));
    }
    output->buf[0] = av_buffer_create(
        target, static_cast<size_t>(width * height * 4), [](void*, uint8_t*) {}, nullptr, 0);
    if (output->buf[0] == nullptr) {
        fail(AVERROR(ENOMEM));
    }
    output->data[0] = target;
    output->linesize[0] = static_cast<int>(width * 4);
    output->width = static_cast<int>(width);
    output->height = static_cast<int>(height);
    output->format = AV_PIX_FMT_RGBA;
    check(sws_scale_frame(scaler.get(), output.get(), frame));
}

FfmpegVideoSource::FfmpegVideoSource(const std::filesystem::path& file) : state_(std::make_unique<State>()) {
    silenceLogging();
    state_->open(file);
}

FfmpegVideoSource::~FfmpegVideoSource() {
    state_.reset();
#ifdef __GLIBC__
    // The decoder's threads free their pictures into arenas of their own, which glibc keeps: hand the
    // memory back, so that the next clip's decoder (an export's, after the import's) does not stack on it.
    malloc_trim(0);
#endif
}

bool FfmpegVideoSource::hasVideoTrack() const {
    return state_->codec != nullptr;
}

double FfmpegVideoSource::duration() const {
    return state_->seconds;
}

SizeF FfmpegVideoSource::naturalSize() const {
    return state_->displaySize;
}

AffineTransform FfmpegVideoSource::transform() const {
    return state_->orientation.transform(state_->displaySize);
}

void FfmpegVideoSource::setMaximumSize(int64_t width, int64_t height) {
    state_->maxWidth = std::clamp<int64_t>(width, 1, largestSide);
    state_->maxHeight = std::clamp<int64_t>(height, 1, largestSide);
}

SharedPicture FfmpegVideoSource::picture(MediaTime time) {
    State& s = *state_;
    if (!s.codec) {
        fail(AVERROR_STREAM_NOT_FOUND);
    }
    if (time.timescale < 1 || time.value < 0) {
        fail(AVERROR(EINVAL));
    }
    s.expect(time);
    s.locate(s.ticks(time));
    return s.convert();
}

int64_t FfmpegVideoSource::decodedFrames() const noexcept {
    return state_->decoded;
}

int64_t FfmpegVideoSource::seeks() const noexcept {
    return state_->seekCount;
}
