// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/VideoDecoder.h"

// Opens animated GIFs, animated WebPs and APNGs (told by their content, not their names) as timed
// pictures, and hands every other file to the clip decoder it is given.
class AnimatedPictureDecoder final : public VideoDecoder {
public:
    explicit AnimatedPictureDecoder(VideoDecoder& clips) : clips_(clips) {}

    // An AnimatedPictureSource, or the clip decoder's source. A PNG or WebP that holds no animation is
    // refused with "Invalid data found when processing input", as the clip decoder refuses pictures.
    // Throws PlatformError with the library's text otherwise.
    std::unique_ptr<VideoSource> open(const std::filesystem::path& file) override;

private:
    VideoDecoder& clips_;
};
