// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/animation/WebpAnimationReader.h"

#include "platform/PlatformError.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace {

// Decodes an animated WebP held whole in memory into premultiplied RGBA canvases. The constructor
// loads the file, checks its features and size, creates the libwebp decoder and takes the delays
// from that decoder's demuxer, which leaves the decoder still before its first frame. Each next()
// then copies one composited picture into canvas, and restart() rewinds the decoder without
// touching the file or the canvas.
constexpr int64_t kLargestCanvasPixels = int64_t{64} << 20;

struct DecoderDeleter {
    void operator()(WebPAnimDecoder* decoder) const noexcept { WebPAnimDecoderDelete(decoder); }
};

// The wording is FFmpeg's for AVERROR_INVALIDDATA, which the APNG reader also reports.
[[noreturn]] void invalid() {
    throw PlatformError("Invalid data found when processing input");
}

}  // namespace

struct WebpAnimationReader::State {
    // The decoder reads from these bytes and keeps no copy, so they must not move or change while
    // it lives; declared before it, they are also destroyed after it.
    std::vector<uint8_t> file;
    std::unique_ptr<WebPAnimDecoder, DecoderDeleter> decoder;
    int64_t width = 0, height = 0;
    std::vector<int64_t> delays;
    std::vector<uint8_t> canvas;
};

WebpAnimationReader::WebpAnimationReader(const std::filesystem::path& path)
    : state_(std::make_unique<State>()) {
    State& s = *state_;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw PlatformError(std::strerror(errno != 0 ? errno : ENOENT));
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    // tellg gives -1 when it fails, so this covers that as well as an empty file.
    if (size <= 0) {
        invalid();
    }
    s.file.resize(static_cast<size_t>(size));
    if (!in.read(reinterpret_cast<char*>(s.file.data()), size)) {
        invalid();
    }
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(s.file.data(), s.file.size(), &features) != VP8_STATUS_OK ||
        features.has_animation == 0) {
        invalid();
    }
    // Checked before the decoder is created, as that allocates whole canvases.
    if (features.width < 1 || features.height < 1 ||
        int64_t{features.width} * features.height > kLargestCanvasPixels) {
        throw PlatformError(std::strerror(ENOMEM));
    }
    WebPAnimDecoderOptions options;
    if (WebPAnimDecoderOptionsInit(&options) == 0) {
        invalid();
    }
    options.color_mode = MODE_rgbA;  // premultiplied
    options.use_threads = 0;
    const WebPData data{s.file.data(), s.file.size()};
    s.decoder.reset(WebPAnimDecoderNew(&data, &options));
    WebPAnimInfo info;
    if (!s.decoder || WebPAnimDecoderGetInfo(s.decoder.get(), &info) == 0 || info.frame_count < 1) {
        invalid();
    }
    s.width = info.canvas_width;
    s.height = info.canvas_height;
    const WebPDemuxer* demuxer = WebPAnimDecoderGetDemuxer(s.decoder.get());
    // Frames count from 1; libwebp takes 0 to mean the last one.
    for (uint32_t n = 1; n <= info.frame_count; ++n) {
        WebPIterator frame;
        if (WebPDemuxGetFrame(demuxer, static_cast<int>(n), &frame) == 0) {
            invalid();
        }
        s.delays.push_back(frame.duration);
        WebPDemuxReleaseIterator(&frame);
    }
    s.canvas.assign(static_cast<size_t>(s.width * s.height * 4), 0);
}

WebpAnimationReader::~WebpAnimationReader() = default;

int64_t WebpAnimationReader::width() const {
    return state_->width;
}

int64_t WebpAnimationReader::height() const {
    return state_->height;
}

const std::vector<int64_t>& WebpAnimationReader::delays() const {
    return state_->delays;
}

int32_t WebpAnimationReader::timescale() const {
    return 1000;
}

void WebpAnimationReader::restart() {
    WebPAnimDecoderReset(state_->decoder.get());
}

void WebpAnimationReader::next() {
    State& s = *state_;
    uint8_t* pixels = nullptr;
    int timestamp = 0;
    if (WebPAnimDecoderGetNext(s.decoder.get(), &pixels, &timestamp) == 0 || pixels == nullptr) {
        invalid();
    }
    // The pixels belong to the decoder and last only until it is used again, so they are copied.
    std::memcpy(s.canvas.data(), pixels, s.canvas.size());
}

const std::vector<uint8_t>& WebpAnimationReader::canvas() const {
    return state_->canvas;
}

bool WebpAnimationReader::recognizes(const uint8_t* head, size_t size) noexcept {
    // Bytes 4 to 7 hold the RIFF size and are not compared.
    if (size < 12 || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WEBP", 4) != 0) {
        return false;
    }
    WebPBitstreamFeatures features;
    return WebPGetFeatures(head, size, &features) == VP8_STATUS_OK && features.has_animation != 0;
}
