// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <vector>

#include "platform/VideoDecoder.h"

class AnimationReader;

// An animated picture (GIF, animated WebP, APNG) as a timed picture. Frame k starts at the sum of the
// delays before it; a delay under 2/100 s counts as 1/10 s, as browsers show it. The picture at time t
// is the frame whose interval contains t; a request before the current frame decodes again from the
// first, since the frames are composited in order.
class AnimatedPictureSource final : public VideoSource {
public:
    // Throws PlatformError when the reader has no frames.
    explicit AnimatedPictureSource(std::unique_ptr<AnimationReader> reader);
    ~AnimatedPictureSource() override;

    bool hasVideoTrack() const override;
    double duration() const override;
    SizeF naturalSize() const override;
    AffineTransform transform() const override;
    void setMaximumSize(int64_t width, int64_t height) override;
    // Throws PlatformError "Invalid argument" for a negative time or a time scale below 1, "End of
    // file" past the last frame, or the decoder's text.
    SharedPicture picture(MediaTime time) override;
    std::vector<SourceFrame> ownFrames() const override;

    // Frames composited since opening, for checking that forward runs composite each once.
    int64_t decodedFrames() const noexcept;

private:
    std::unique_ptr<AnimationReader> reader_;
    std::vector<int64_t> starts_;  // in ticks of the reader's timescale, one more than frames: the end
    int64_t maxWidth_ = 4096;
    int64_t maxHeight_ = 4096;
    int64_t current_ = -1;  // index of the frame on the reader's canvas
    int64_t decoded_ = 0;
    SharedPicture last_;
    int64_t lastIndex_ = -1, lastWidth_ = 0, lastHeight_ = 0;
};
