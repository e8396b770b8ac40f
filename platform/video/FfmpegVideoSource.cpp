// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/video/FfmpegVideoSource.h"

#include "platform/PlatformError.h"
#include "platform/video/FfmpegSupport.h"
#include "platform/video/Orientation.h"
#include "platform/video/PictureConverter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/cpu.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <exception>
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

using ffmpeg::check;
using ffmpeg::dataCode;
using ffmpeg::CodecFreer;
using ffmpeg::fail;
using ffmpeg::FormatCloser;
using ffmpeg::FrameFreer;
using ffmpeg::PacketFreer;

constexpr int64_t noTimestamp = std::numeric_limits<int64_t>::min();  // AV_NOPTS_VALUE
static_assert(noTimestamp == static_cast<int64_t>(UINT64_C(0x8000000000000000)));

// Pictures are never larger than this on a side, whatever the caller's maximum or the sample aspect ratio.
constexpr int64_t largestSide = 16384;
// Most pixels of one decoded picture, the same cap as still images: a few bytes of parameter set can
// otherwise declare pictures of gigabytes.
constexpr int64_t largestPicturePixels = int64_t{64} << 20;
// Decoding threads at most: a 1080p clip decodes 2.4× as fast with 16 as with 4, for 80 MB more.
constexpr int largestDecoderThreads = 16;
// Frame threads beyond the second keep about two and a half pictures each alive (measured on 8K HEVC:
// 564 MB with one thread, 580 with two, 717 with three, 1.9 GB with sixteen), so the pool grows with
// threads × picture size. Those further threads get this much memory between them. Pictures larger
// than the last figure (8K) get one frame thread and slice threads, which share its pictures: here two
// frame threads held 140 MB more than FFmpeg's own decode with two.
constexpr int64_t extraFrameThreadBudget = int64_t{128} << 20;
constexpr int64_t largestTwoThreadPicture = int64_t{32} << 20;
// A key frame this many samples past the last packet read is worth a seek rather than decoding onward:
// more than the frames a threaded decoder holds in flight, which a seek throws away.
constexpr int seekAheadSamples = 32;

// Nothing is printed. An error a decoder reports while decoding (a damaged picture it conceals) raises
// the flag its context carries as `opaque`: frame threads report it before any picture that depends on
// the damage comes out, which the damaged picture's own decode_error_flags does not promise.
void onLog(void* context, int level, const char*, va_list) {
    if (context == nullptr || level > AV_LOG_ERROR) {
        return;
    }
    if (*static_cast<const AVClass* const*>(context) != avcodec_get_class()) {
        return;
    }
    if (auto* damaged = static_cast<std::atomic<bool>*>(static_cast<AVCodecContext*>(context)->opaque)) {
        damaged->store(true, std::memory_order_relaxed);
    }
}

void silenceLogging() {
    static std::once_flag once;
    std::call_once(once, [] {
        av_log_set_level(AV_LOG_QUIET);
        av_log_set_callback(onLog);
    });
}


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

// The upright display size fitted into the maximum, never enlarged.
std::pair<int64_t, int64_t> fittedSize(SizeF upright, int64_t maxWidth, int64_t maxHeight) {
    const double scale = std::min({1.0, static_cast<double>(maxWidth) / upright.width,
                                   static_cast<double>(maxHeight) / upright.height});
    const int64_t width = std::clamp<int64_t>(std::llround(upright.width * scale), 1, largestSide);
    const int64_t height = std::clamp<int64_t>(std::llround(upright.height * scale), 1, largestSide);
    check(av_image_check_size(static_cast<unsigned>(width), static_cast<unsigned>(height), 0, nullptr));
    return {width, height};
}

// A decoded frame held by reference to the decoder's buffers, converted when asked as the clip converts
// its current frame.
class KeptFrame final : public KeptPicture {
public:
    KeptFrame(const AVFrame& frame, SizeF displaySize, Orientation orientation)
        : frame_(av_frame_clone(&frame)), upright_(orientation.upright(displaySize)), orientation_(orientation) {
        if (!frame_) {
            fail(AVERROR(ENOMEM));
        }
        for (const AVBufferRef* buffer : frame_->buf) {
            bytes_ += buffer != nullptr ? static_cast<int64_t>(buffer->size) : 0;
        }
    }

    SharedPicture picture(int64_t width, int64_t height) const override {
        const auto [w, h] = fittedSize(upright_, std::clamp<int64_t>(width, 1, largestSide),
                                       std::clamp<int64_t>(height, 1, largestSide));
        std::lock_guard lock(mutex_);
        return converter_.convert(*frame_, w, h, orientation_);
    }

    int64_t bytes() const override { return bytes_; }

private:
    std::unique_ptr<AVFrame, FrameFreer> frame_;
    SizeF upright_;
    Orientation orientation_;
    int64_t bytes_ = 0;
    mutable std::mutex mutex_;
    mutable PictureConverter converter_;
};

}  // namespace

struct FfmpegVideoSource::State {
    // Raised from the decoder's threads by onLog; outlives the decoder.
    std::atomic<bool> damageLogged{false};
    std::unique_ptr<AVFormatContext, FormatCloser> format;
    std::unique_ptr<AVCodecContext, CodecFreer> codec;
    std::unique_ptr<AVPacket, PacketFreer> packet;
    std::unique_ptr<AVFrame, FrameFreer> current;
    std::unique_ptr<AVFrame, FrameFreer> next;
    AVStream* stream = nullptr;

    int requestedThreads = 0;  // 0: from the processors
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
    // Packet timestamps are only the frames' clock when the decoder's best-effort timestamps are the
    // packets' own: not so in MP4s with reordered frames but no composition offsets. Once they differ,
    // dropping stops, for good.
    bool clockDiffers = false;

    // Frame threads conceal a damaged picture from neighbours that may still be decoding, so the
    // result would depend on the thread count, and so would a seek's: concealment borrows from the
    // pictures decoded before. At the first damage, whatever the thread count, the decoder is opened
    // again with one thread, and from then on every frame is decoded, onward from the clip's start:
    // each picture is then what one thread decoding the whole clip shows.
    bool damageSeen = false;
    bool singleThreaded = false;  // and decoding from the start only

    PictureConverter converter;
    SharedPicture lastPicture;
    uint64_t lastSerial = 0;
    int64_t origin = 0;  // the file's first tick, in the stream's time base
    int64_t lastMaxWidth = 0;
    int64_t lastMaxHeight = 0;

    void open(const std::filesystem::path& file);
    void openDecoder(bool single);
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
    check(dataCode(rc));

    for (unsigned i = 0; i < context->nb_streams; ++i) {
        AVStream* candidate = context->streams[i];
        // A track whose pictures have no size after probing (its packets are missing, or not what its
        // header names) is no readable video.
        if (stream == nullptr && candidate->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
            (candidate->disposition & AV_DISPOSITION_ATTACHED_PIC) == 0 && candidate->codecpar->width > 0 &&
            candidate->codecpar->height > 0) {
            stream = candidate;
        } else {
            candidate->discard = AVDISCARD_ALL;
        }
    }

    // Times are the file's, counted from its earliest stream: MPEG-TS and Ogg clocks seldom begin at
    // zero, and a video track that starts after the audio starts (and ends) that much later.
    if (stream != nullptr && context->start_time != noTimestamp && context->start_time > 0) {
        origin = av_rescale_q(context->start_time, AVRational{1, AV_TIME_BASE}, stream->time_base);
    }
    if (stream != nullptr && stream->duration != noTimestamp && stream->duration > 0) {
        const int64_t start =
            stream->start_time != noTimestamp ? std::max<int64_t>(stream->start_time - origin, 0) : 0;
        seconds = static_cast<double>(start + stream->duration) * av_q2d(stream->time_base);
    } else if (context->duration != noTimestamp) {
        seconds = static_cast<double>(context->duration) / AV_TIME_BASE;
    }
    if (stream == nullptr) {
        return;
    }

    const AVCodecParameters* parameters = stream->codecpar;
    check(av_image_check_size(static_cast<unsigned>(parameters->width),
                              static_cast<unsigned>(parameters->height), 0, nullptr));
    packet.reset(av_packet_alloc());
    current.reset(av_frame_alloc());
    next.reset(av_frame_alloc());
    if (!packet || !current || !next) {
        fail(AVERROR(ENOMEM));
    }
    openDecoder(false);

    displaySize = {static_cast<double>(parameters->width), static_cast<double>(parameters->height)};
    AVRational aspect = av_guess_sample_aspect_ratio(context, stream, nullptr);
    if (aspect.num > 0 && aspect.den > 0 && aspect.num != aspect.den) {
        displaySize.width = displaySize.width * aspect.num / aspect.den;
    }
    int32_t matrix[9];
    orientation = Orientation::fromDisplayMatrix(displayMatrix(stream, matrix));
}

void FfmpegVideoSource::State::openDecoder(bool single) {
    const AVCodecParameters* parameters = stream->codecpar;
    const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id);
    if (decoder == nullptr) {
        fail(AVERROR_DECODER_NOT_FOUND);
    }
    codec.reset(avcodec_alloc_context3(decoder));
    if (!codec) {
        fail(AVERROR(ENOMEM));
    }
    check(avcodec_parameters_to_context(codec.get(), parameters));
    codec->pkt_timebase = stream->time_base;
    // One thread more than processors, as FFmpeg picks by itself: frame threads wait on their reference
    // pictures, and the spare one keeps the processors busy meanwhile.
    const int threads = requestedThreads > 0 ? std::min(requestedThreads, largestDecoderThreads)
                                             : std::min(av_cpu_count() + 1, largestDecoderThreads);
    int64_t pictureBytes = av_image_get_buffer_size(static_cast<AVPixelFormat>(parameters->format),
                                                    parameters->width, parameters->height, 1);
    if (pictureBytes <= 0) {
        pictureBytes = int64_t{parameters->width} * parameters->height * 3;  // 4:2:0 at 16 bits
    }
    const int64_t fitting = pictureBytes > largestTwoThreadPicture
                                ? 1
                                : 2 + extraFrameThreadBudget * 2 / std::max<int64_t>(5 * pictureBytes, 1);
    const int frameThreads = static_cast<int>(std::min<int64_t>(threads, fitting));
    if (single) {
        codec->thread_count = 1;
    } else if (frameThreads >= 2) {
        codec->thread_count = frameThreads;
        codec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    } else {
        codec->thread_count = threads;
        codec->thread_type = FF_THREAD_SLICE;
    }
    codec->max_pixels = largestPicturePixels;
    damageLogged = false;
    codec->opaque = &damageLogged;
    check(dataCode(avcodec_open2(codec.get(), decoder, nullptr)));
    singleThreaded = single;
}

void FfmpegVideoSource::State::position(int64_t target) {
    if (firstPts != noTimestamp) {
        target = std::max(target, firstPts);
    }
    const bool forward = hasCurrent ? target >= currentPts : atStart;
    if (!forward || (!singleThreaded && farAhead(target))) {
        seekTo(singleThreaded ? std::numeric_limits<int64_t>::min() : target);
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
                fail(dataCode(rc));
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
        if (timestamp != frame->pts) {
            clockDiffers = true;
        }
        if (frame->decode_error_flags != 0 || (frame->flags & AV_FRAME_FLAG_CORRUPT) != 0) {
            damageSeen = true;
        }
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
            endCode = dataCode(rc);
            return false;
        }
        rc = av_read_frame(format.get(), packet.get());
        if (rc < 0) {
            endCode = dataCode(rc);
            draining = true;
            rc = avcodec_send_packet(codec.get(), nullptr);
            if (rc < 0 && rc != AVERROR_EOF) {
                fail(dataCode(rc));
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
            endCode = dataCode(rc);
            draining = true;
            avcodec_send_packet(codec.get(), nullptr);
        }
    }
}

int64_t FfmpegVideoSource::State::endOfLast() const {
    int64_t streamEnd = noTimestamp;
    if (stream->duration != noTimestamp && stream->duration > 0) {
        streamEnd = (stream->start_time != noTimestamp ? stream->start_time : 0) + stream->duration;
    }
    const int64_t length = frameDuration(current.get());
    if (length > 0) {
        // Where the decoder fell back on another clock, the frames it drains last come with times from
        // the packets' and have no interval of their own: the last that has one lasts until the
        // stream's end, as a full decode shows it.
        const int64_t end = currentPts + length;
        return clockDiffers && endCode == AVERROR_EOF && streamEnd != noTimestamp ? std::max(end, streamEnd)
                                                                                  : end;
    }
    if (streamEnd != noTimestamp && streamEnd > currentPts) {
        return streamEnd;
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

// Positions at `target`, then makes sure no dropped frame was the one to show; if one was, if the
// packets' clock turned out not to be the frames', or if a failure may have come from dropping,
// positions again with every frame decoded. After the first damaged frame, positions again with one
// decoder thread.
void FfmpegVideoSource::State::locate(int64_t target) {
    for (;;) {
        std::exception_ptr failure;
        try {
            position(target);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!singleThreaded && (damageSeen || damageLogged.load(std::memory_order_relaxed))) {
            damageSeen = false;
            openDecoder(true);
            invalidate();
            // Concealment borrows from the last picture decoded, dropped or not.
            dropping = false;
            dropped.clear();
            continue;
        }
        const bool undecided = dropping && !dropped.empty();
        if (failure) {
            // Past the end the position is still sound; after any other failure the next request seeks.
            if (undecided || !hasCurrent || !ended) {
                invalidate();
            }
            if (!undecided) {
                std::rethrow_exception(failure);
            }
            dropping = false;
            dropped.clear();
            continue;
        }
        if (dropping && clockDiffers) {
            dropping = false;
            if (undecided) {
                dropped.clear();
                invalidate();
                continue;
            }
        }
        if (undecided && droppedWithin(target)) {
            dropping = false;
            dropped.clear();
            invalidate();
            continue;
        }
        break;
    }
    dropped.erase(dropped.begin(), dropped.upper_bound(currentPts));
}

SharedPicture FfmpegVideoSource::State::convert() {
    if (lastPicture && lastSerial == serial && lastMaxWidth == maxWidth && lastMaxHeight == maxHeight) {
        return lastPicture;
    }
    const auto [width, height] = fittedSize(orientation.upright(displaySize), maxWidth, maxHeight);
    lastPicture = converter.convert(*current, width, height, orientation);
    lastSerial = serial;
    lastMaxWidth = maxWidth;
    lastMaxHeight = maxHeight;
    return lastPicture;
}

FfmpegVideoSource::FfmpegVideoSource(const std::filesystem::path& file, int decoderThreads)
    : state_(std::make_unique<State>()) {
    silenceLogging();
    state_->requestedThreads = decoderThreads;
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

SharedKept FfmpegVideoSource::keep() {
    const State& s = *state_;
    if (!s.codec || !s.lastPicture || s.lastSerial != s.serial) {
        return nullptr;
    }
    return std::make_shared<KeptFrame>(*s.current, s.displaySize, s.orientation);
}

int64_t FfmpegVideoSource::decodedFrames() const noexcept {
    return state_->decoded;
}

int64_t FfmpegVideoSource::seeks() const noexcept {
    return state_->seekCount;
}
