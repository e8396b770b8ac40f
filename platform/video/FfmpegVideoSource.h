// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "platform/VideoDecoder.h"

// A clip opened with FFmpeg. The picture at time t is the decoded frame whose presentation interval
// [pts, next pts) contains t (the last frame's interval ends after its duration); a time before the
// first frame gives the first frame. Requests that move forward decode onward without seeking; a
// request before the current frame, or past a key frame not yet read, seeks to the key frame at or
// before it. Once a damaged picture has been met, every frame is decoded on one thread, from the start
// when a request goes back, so that the concealed pictures do not depend on the processors. Colours
// are converted as PictureConverter says. Used by one thread at a time.
class FfmpegVideoSource final : public VideoSource {
public:
    // Opens the file as a clip in an allowed container, and its first video stream (attached cover pictures
    // are skipped). Throws PlatformError with FFmpeg's text when the file cannot be read, when its
    // video stream has no decoder or declares an impossible picture size. `decoderThreads` above 0
    // fixes the decoder's threads (at most 16); 0 chooses them from the processors and the picture size.
    // The pictures are the same whatever the threads.
    explicit FfmpegVideoSource(const std::filesystem::path& file, int decoderThreads = 0);
    ~FfmpegVideoSource() override;

    FfmpegVideoSource(const FfmpegVideoSource&) = delete;
    FfmpegVideoSource& operator=(const FfmpegVideoSource&) = delete;

    bool hasVideoTrack() const override;
    // Where the video stream ends on the file's timeline (its start, when after 0, plus its duration),
    // else the container's duration, in seconds; NaN when neither is known.
    double duration() const override;
    // Display size: coded size with the sample aspect ratio applied to the width; 0 × 0 without video.
    SizeF naturalSize() const override;
    AffineTransform transform() const override;
    // Until called, pictures fit inside 4096 × 4096. Values below 1 count as 1.
    void setMaximumSize(int64_t width, int64_t height) override;
    // Throws PlatformError: "Stream not found" without video, "Invalid argument" for a negative time or
    // a time scale below 1, the demuxer's or decoder's text past the end ("End of file") or on errors.
    SharedPicture picture(MediaTime time) override;
    // The current frame, holding a reference to the decoder's buffers (1.5 bytes a pixel for 8-bit 4:2:0).
    SharedKept keep() override;

    // Frames the decoder has produced since opening, for checking that forward runs decode each once.
    int64_t decodedFrames() const noexcept;
    // Seeks made since opening.
    int64_t seeks() const noexcept;

private:
    struct State;
    std::unique_ptr<State> state_;
};
