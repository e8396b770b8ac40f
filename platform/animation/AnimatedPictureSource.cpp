// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/animation/AnimatedPictureSource.h"

#include "platform/PlatformError.h"
#include "platform/animation/AnimationReader.h"

#include <QImage>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace {

// Delays below this (in seconds) show for the browsers' 1/10 s.
constexpr int64_t kShortestDelayHundredths = 2;
// The delay, in hundredths of a second, that replaces one that is negative or too short.
constexpr int64_t kUsualDelayHundredths = 10;

// Products of a time and a time scale need more than 64 bits.
__extension__ using Wide = __int128;

// Code 0 stands for running past the last frame; any other code is an errno value given as its
// system text.
[[noreturn]] void fail(int code) {
    throw PlatformError(code == 0 ? "End of file" : std::strerror(code));
}

}  // namespace

// Turns the delays into running start times in timescale units, with one entry more than there are
// frames: the last is the end of the animation. At a timescale of 1000, delays of 10 and 50 become
// 100 and 50, since 10 * 100 is below 2 * 1000, and starts_ holds 0, 100, 150.
AnimatedPictureSource::AnimatedPictureSource(std::unique_ptr<AnimationReader> reader)
    : reader_(std::move(reader)) {
    const std::vector<int64_t>& delays = reader_->delays();
    if (delays.empty()) {
        throw PlatformError("End of file");
    }
    const int64_t scale = reader_->timescale();
    starts_.reserve(delays.size() + 1);
    starts_.push_back(0);
    for (int64_t delay : delays) {
        // delay / scale < 2/100 exactly when 100 · delay < 2 · scale.
        if (delay < 0 || delay * 100 < kShortestDelayHundredths * scale) {
            delay = kUsualDelayHundredths * scale / 100;
        }
        starts_.push_back(starts_.back() + delay);
    }
}

AnimatedPictureSource::~AnimatedPictureSource() = default;

bool AnimatedPictureSource::hasVideoTrack() const {
    return true;
}

double AnimatedPictureSource::duration() const {
    return static_cast<double>(starts_.back()) / reader_->timescale();
}

SizeF AnimatedPictureSource::naturalSize() const {
    return {static_cast<double>(reader_->width()), static_cast<double>(reader_->height())};
}

AffineTransform AnimatedPictureSource::transform() const {
    return {};
}

// Takes effect at the next picture(), which compares these limits with those of the picture it
// kept.
void AnimatedPictureSource::setMaximumSize(int64_t width, int64_t height) {
    maxWidth_ = std::clamp<int64_t>(width, 1, 16384);
    maxHeight_ = std::clamp<int64_t>(height, 1, 16384);
}

std::vector<SourceFrame> AnimatedPictureSource::ownFrames() const {
    const auto scale = reader_->timescale();
    std::vector<SourceFrame> frames;
    frames.reserve(starts_.size() - 1);
    // Stops one short of the end, because the last entry closes the final frame and starts none.
    for (size_t i = 0; i + 1 < starts_.size(); ++i) {
        frames.push_back({MediaTime{starts_[i], scale},
                          static_cast<double>(starts_[i + 1] - starts_[i]) / static_cast<double>(scale)});
    }
    return frames;
}

int64_t AnimatedPictureSource::decodedFrames() const noexcept {
    return decoded_;
}

// Finds the frame showing at the time, steps the reader forward to it, then scales a copy of the
// canvas to the size limits. Going forward decodes each frame once; going back replays from the
// first.
SharedPicture AnimatedPictureSource::picture(MediaTime time) {
    if (time.timescale < 1 || time.value < 0) {
        fail(EINVAL);
    }
    // The last start at or before the time, compared exactly: value / timescale ≥ start / scale.
    const Wide value = time.value;
    const Wide scale = reader_->timescale();
    // Finds the first start later than the time, so the frame wanted is the one before it. With
    // starts 0, 100, 150 at scale 1000, a time of 1/10 compares 1000 < 1000, which is false, and
    // gives frame 1: a time on a boundary belongs to the frame starting there.
    auto after = std::upper_bound(starts_.begin(), starts_.end(), value, [&](Wide v, int64_t start) {
        return v * scale < static_cast<Wide>(start) * time.timescale;
    });
    const auto index = static_cast<int64_t>(after - starts_.begin()) - 1;
    // The time is at or past the end of the last frame.
    if (index >= static_cast<int64_t>(starts_.size()) - 1) {
        fail(0);
    }
    if (index < current_) {
        reader_->restart();
        current_ = -1;
    }
    while (current_ < index) {
        try {
            reader_->next();
        } catch (...) {
            // The canvas is no longer that of any frame.
            reader_->restart();
            // With -1, the next request decodes from the first frame again, in step with the
            // restarted reader.
            current_ = -1;
            throw;
        }
        ++current_;
        ++decoded_;
    }

    // Handing out the same picture again is sound because a SharedPicture is immutable.
    if (last_ && lastIndex_ == current_ && lastWidth_ == maxWidth_ && lastHeight_ == maxHeight_) {
        return last_;
    }
    const int64_t width = reader_->width();
    const int64_t height = reader_->height();
    // The 1.0 keeps small pictures from being enlarged. A 1000 × 500 canvas within 400 × 400 gives
    // 0.4, hence 400 × 200.
    const double fit = std::min({1.0, static_cast<double>(maxWidth_) / static_cast<double>(width),
                                 static_cast<double>(maxHeight_) / static_cast<double>(height)});
    // A very thin picture could round to zero, so each side keeps at least one pixel.
    const int64_t targetWidth = std::max<int64_t>(1, std::llround(static_cast<double>(width) * fit));
    const int64_t targetHeight = std::max<int64_t>(1, std::llround(static_cast<double>(height) * fit));

    const std::vector<uint8_t>& canvas = reader_->canvas();
    auto result = std::make_shared<Picture>();
    result->width = targetWidth;
    result->height = targetHeight;
    result->rgba.resize(static_cast<size_t>(targetWidth * targetHeight * 4));
    if (targetWidth == width && targetHeight == height) {
        std::memcpy(result->rgba.data(), canvas.data(), result->rgba.size());
    } else {
        // Wraps the reader's canvas without copying it, so the reader must not advance until the
        // scaling is done.
        const QImage whole(canvas.data(), static_cast<int>(width), static_cast<int>(height),
                           static_cast<qsizetype>(width * 4), QImage::Format_RGBA8888_Premultiplied);
        // Scaling may return another pixel format, so the result is converted back before its
        // bytes are copied.
        const QImage scaled = whole
                                  .scaled(static_cast<int>(targetWidth), static_cast<int>(targetHeight),
                                          Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                  .convertToFormat(QImage::Format_RGBA8888_Premultiplied);
        for (int64_t y = 0; y < targetHeight; ++y) {
            std::memcpy(result->rgba.data() + y * targetWidth * 4, scaled.constScanLine(static_cast<int>(y)),
                        static_cast<size_t>(targetWidth * 4));
        }
    }
    // Judged from the finished pixels, so a frame that happens to be fully opaque reports no
    // alpha.
    result->hasAlpha = false;
    for (size_t i = 3; i < result->rgba.size(); i += 4) {
        if (result->rgba[i] != 255) {
            result->hasAlpha = true;
            break;
        }
    }
    last_ = result;
    lastIndex_ = current_;
    lastWidth_ = maxWidth_;
    lastHeight_ = maxHeight_;
    return result;
}
