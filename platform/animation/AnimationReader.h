// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

// Reads an animated picture's frames in order, each composited onto the canvas as the file shows it
// at that moment (disposal, blending and transparency applied). Used by one thread at a time.
class AnimationReader {
public:
    virtual ~AnimationReader() = default;

    // Canvas size in pixels, at least 1 × 1 and at most the still-image pixel cap.
    virtual int64_t width() const = 0;
    virtual int64_t height() const = 0;

    // Each frame's delay as the file gives it, in ticks of timescale(); the list is read at opening.
    virtual const std::vector<int64_t>& delays() const = 0;
    virtual int32_t timescale() const = 0;

    // Goes back to before the first frame.
    virtual void restart() = 0;

    // Composites the next frame; the canvas then holds width × height premultiplied RGBA pixels. Throws
    // PlatformError with the library's text when the frame cannot be decoded.
    virtual void next() = 0;
    virtual const std::vector<uint8_t>& canvas() const = 0;
};
