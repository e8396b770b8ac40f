// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <memory>

#include "platform/animation/AnimationReader.h"

// An animated GIF read with giflib, composited as browsers show it: a frame's transparent pixels keep
// what lies below, "restore to background" clears its rectangle to transparent, "restore to previous"
// brings back the canvas from before it. Delays are in hundredths of a second.
class GifAnimationReader final : public AnimationReader {
public:
    // Reads the frame list. Throws PlatformError with giflib's text when the file holds no whole
    // frame; a file cut short keeps the frames before the cut. Throws PlatformError "Cannot allocate
    // memory" for a canvas beyond the still-image pixel cap.
    explicit GifAnimationReader(const std::filesystem::path& file);
    ~GifAnimationReader() override;

    int64_t width() const override;
    int64_t height() const override;
    const std::vector<int64_t>& delays() const override;
    int32_t timescale() const override;
    void restart() override;
    void next() override;
    const std::vector<uint8_t>& canvas() const override;

    // Whether the file starts like a GIF.
    static bool recognizes(const uint8_t* head, size_t size) noexcept;

private:
    struct State;
    std::unique_ptr<State> state_;
};
