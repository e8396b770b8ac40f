// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <memory>

#include "platform/animation/AnimationReader.h"

// An animated PNG read with FFmpeg's APNG demuxer and decoder, which composite each frame with its
// blending and disposal. Only the `file` protocol is used. Delays are in FFmpeg's APNG time base.
class ApngAnimationReader final : public AnimationReader {
public:
    // Reads the frame list. Throws PlatformError with FFmpeg's text when the file cannot be read, or
    // "Cannot allocate memory" for a canvas beyond the still-image pixel cap.
    explicit ApngAnimationReader(const std::filesystem::path& file);
    ~ApngAnimationReader() override;

    int64_t width() const override;
    int64_t height() const override;
    const std::vector<int64_t>& delays() const override;
    int32_t timescale() const override;
    void restart() override;
    void next() override;
    const std::vector<uint8_t>& canvas() const override;

    // Whether the file is a PNG with an animation control chunk before its image data.
    static bool recognizes(const std::filesystem::path& file) noexcept;

private:
    struct State;
    std::unique_ptr<State> state_;
};
