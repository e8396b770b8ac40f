// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <memory>

#include "platform/animation/AnimationReader.h"

// An animated WebP read with libwebp's animation decoder, which composites each frame with its blending
// and disposal onto a canvas that starts transparent. Delays are in milliseconds.
class WebpAnimationReader final : public AnimationReader {
public:
    // Throws PlatformError when the file is not an animated WebP libwebp reads, "Cannot allocate
    // memory" for a canvas beyond the still-image pixel cap, or the system's text when it cannot be read.
    explicit WebpAnimationReader(const std::filesystem::path& file);
    ~WebpAnimationReader() override;

    int64_t width() const override;
    int64_t height() const override;
    const std::vector<int64_t>& delays() const override;
    int32_t timescale() const override;
    void restart() override;
    void next() override;
    const std::vector<uint8_t>& canvas() const override;

    // Whether the head of a file (its first 30 bytes or more) is that of an animated WebP.
    static bool recognizes(const uint8_t* head, size_t size) noexcept;

private:
    struct State;
    std::unique_ptr<State> state_;
};
