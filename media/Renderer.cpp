// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/Renderer.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>
#include <vector>

#include "encoder/Cancellation.h"
#include "media/GIFMedia.h"
#include "platform/Drawing.h"
#include "platform/ImageDecoder.h"
#include "platform/VideoDecoder.h"
#include "core/ToolError.h"

namespace {

constexpr int64_t kStillLimit = 8192;
constexpr int64_t kVideoLimit = 4096;
constexpr int64_t kCanvasLimit = 4096;

const char* const kNoCanvas = "Couldn’t allocate a GIF canvas.";

ToolError unreadable(const std::filesystem::path& url) {
    return ToolError("Couldn’t read " + url.filename().string() + ".");
}

// The factor by which the picture is reduced where it is drawn, in its more demanding direction, or
// nothing when it is drawn at full size or larger (or its size is unknown).
std::optional<double> reduction(SizeF size, const RectF& rect) {
    if (!(size.width > 0 && size.height > 0)) {
        return std::nullopt;
    }
    double s = std::max(std::abs(rect.width) / size.width, std::abs(rect.height) / size.height);
    if (!(s < 1)) {
        return std::nullopt;
    }
    return s;
}

// `value` rounded up, ignoring a thousandth of a pixel of floating-point noise, within 1...limit.
int64_t pixelsAtLeast(double value, int64_t limit) {
    return std::clamp<int64_t>(static_cast<int64_t>(std::ceil(value - 0.001)), 1, limit);
}

}  // namespace

Renderer::Renderer(const MediaServices& services, const GIFOptions& options, bool sample)
    : services_(services), options_(options), sample_(sample) {}

Renderer::~Renderer() = default;

Renderer::Clips Renderer::takeClips() noexcept {
    return std::exchange(clips_, {});
}

void Renderer::adoptClips(Clips clips) noexcept {
    clips_ = std::move(clips);
}

GIFRaster Renderer::draw(const GIFFrame& frame) {
    checkCancellation();
    RectF rect =
        GIFMedia::drawnPlacement(frame, static_cast<double>(options_.width), static_cast<double>(options_.height));
    return compose(rect, picture(frame, rect));
}

GIFRaster Renderer::draw(const GIFFrame& frame, const std::shared_future<SharedPicture>& ahead) {
    checkCancellation();
    RectF rect =
        GIFMedia::drawnPlacement(frame, static_cast<double>(options_.width), static_cast<double>(options_.height));
    return compose(rect, ahead.get());
}

SharedPicture Renderer::sourcePicture(const GIFFrame& frame) {
    checkCancellation();
    return picture(frame, GIFMedia::drawnPlacement(frame, static_cast<double>(options_.width),
                                              static_cast<double>(options_.height)));
}

SharedPicture Renderer::sourcePicture(const GIFFrame& frame, SizeF drawn) {
    checkCancellation();
    return picture(frame, RectF{0, 0, drawn.width, drawn.height});
}

GIFRaster Renderer::draw(const GIFFrame& frame, const SharedPicture& picture) {
    checkCancellation();
    RectF rect =
        GIFMedia::drawnPlacement(frame, static_cast<double>(options_.width), static_cast<double>(options_.height));
    return compose(rect, picture);
}

bool Renderer::decodesAhead(const GIFFrame& frame) const {
    return !sample_ && !frame.time && services_.images.concurrent();
}

SharedPicture Renderer::stillPicture(const GIFFrame& frame) const {
    return stillPicture(frame, GIFMedia::drawnPlacement(frame, static_cast<double>(options_.width),
                                                   static_cast<double>(options_.height)));
}

GIFRaster Renderer::compose(const RectF& rect, const SharedPicture& source) {
    int64_t width = options_.width;
    int64_t height = options_.height;
    if (width < 1 || height < 1 || width > kCanvasLimit || height > kCanvasLimit) {
        throw ToolError(kNoCanvas);
    }
    std::vector<uint8_t> pixels;
    try {
        pixels.assign(static_cast<size_t>(width * height * 4), 0);
    } catch (const std::bad_alloc&) {
        throw ToolError(kNoCanvas);
    }
    {
        std::unique_ptr<Canvas> canvas = services_.drawing.canvas(pixels.data(), width, height);
        if (!canvas) {
            throw ToolError(kNoCanvas);
        }
        if (!options_.transparent) {
            const RGB& bg = options_.background;
            canvas->fill(static_cast<uint8_t>(bg.r), static_cast<uint8_t>(bg.g), static_cast<uint8_t>(bg.b));
        }
        if (source) {
            canvas->draw(*source, rect);
        }
    }  // the canvas is done with the buffer before its pixels are read

    if (options_.transparent) {
        // The encoder reads straight colour from pixels it keeps opaque; those below 128 become the
        // transparent entry whatever their colour, so they stay premultiplied.
        for (size_t i = 0; i < pixels.size(); i += 4) {
            unsigned a = pixels[i + 3];
            if (a >= 128 && a < 255) {
                for (size_t c = i; c < i + 3; ++c) {
                    pixels[c] = static_cast<uint8_t>(std::min(255u, pixels[c] * 255u / a));
                }
            }
        }
    }
    return GIFRaster{width, height, std::move(pixels)};
}

SharedPicture Renderer::picture(const GIFFrame& frame, const RectF& rect) {
    if (sample_) {
        return frame.thumbnail;
    }
    if (frame.time) {
        return videoPicture(frame, rect);
    }
    return stillPicture(frame, rect);
}

SharedPicture Renderer::videoPicture(const GIFFrame& frame, const RectF& rect) {
    // A picture need not be larger than it is drawn: decoding straight to the drawn size resamples it
    // once instead of scaling a 4096-pixel picture and then reducing it again on the canvas.
    int64_t boxWidth = kVideoLimit;
    int64_t boxHeight = kVideoLimit;
    if (std::optional<double> s = reduction(frame.size, rect)) {
        boxWidth = pixelsAtLeast(frame.size.width * *s, kVideoLimit);
        boxHeight = pixelsAtLeast(frame.size.height * *s, kVideoLimit);
        // Drawn over whole pixels (drawnPlacement's canvas), the picture is asked for in a box that it
        // fills at exactly that size, as a clip scales and rounds it (aspect kept, to fit inside), so that
        // it is copied onto the canvas rather than resampled by a pixel.
        const double w = std::abs(rect.width);
        const double h = std::abs(rect.height);
        if (w == std::round(w) && h == std::round(h)) {
            const auto fills = [&](double bw, double bh) {
                const double fit = std::min(bw / frame.size.width, bh / frame.size.height);
                return std::round(frame.size.width * fit) == w && std::round(frame.size.height * fit) == h;
            };
            for (const auto& [bw, bh] : {std::pair{w, h}, std::pair{w, h + 1}, std::pair{w + 1, h}}) {
                if (fills(bw, bh)) {
                    boxWidth = static_cast<int64_t>(bw);
                    boxHeight = static_cast<int64_t>(bh);
                    break;
                }
            }
        }
    }
    if (kept_ && frame.kept) {
        if (SharedPicture kept = frame.kept->picture(boxWidth, boxHeight)) {
            return kept;
        }
    }
    std::unique_ptr<VideoSource>& clip = clips_[frame.url.string()];
    if (!clip) {
        clip = few_ ? services_.video.openForFew(frame.url) : services_.video.open(frame.url);
    }
    clip->setMaximumSize(boxWidth, boxHeight);
    SharedPicture result = clip->picture(*frame.time);
    if (!result) {
        throw unreadable(frame.url);
    }
    return result;
}

SharedPicture Renderer::stillPicture(const GIFFrame& frame, const RectF& rect) const {
    std::unique_ptr<ImageSource> source = services_.images.open(frame.url);
    if (!source) {
        throw unreadable(frame.url);
    }
    // As for video: decode at the drawn size when the frame is drawn smaller than the image.
    int64_t maximum = kStillLimit;
    if (std::optional<double> s = reduction(frame.size, rect)) {
        maximum = pixelsAtLeast(std::max(frame.size.width, frame.size.height) * *s, kStillLimit);
    }
    SharedPicture result = GIFMedia::thumbnail(*source, maximum);
    if (!result) {
        throw unreadable(frame.url);
    }
    return result;
}
