// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/MediaServices.h"
#include "platform/Picture.h"
#include "platform/drawing/QtDrawing.h"
#include "platform/animation/AnimatedPictureDecoder.h"
#include "platform/images/StillImageDecoder.h"
#include "platform/video/FfmpegVideoDecoder.h"

// The program's own media services, as its entry point chooses them.
struct RealServices {
    StillImageDecoder images;
    FfmpegVideoDecoder clips;
    AnimatedPictureDecoder video{clips};
    QtDrawing drawing;
    MediaServices services{images, video, drawing};
};

inline std::filesystem::path imageFixture(const std::string& name) {
    return std::filesystem::path(ORVI_FIXTURES) / "images" / name;
}

inline std::filesystem::path videoFixture(const std::string& name) {
    return std::filesystem::path(ORVI_FIXTURES) / "video" / name;
}

using RGBA = std::array<uint8_t, 4>;

// Pixel (x, y) of width × height RGBA bytes.
inline RGBA pixelAt(const uint8_t* rgba, int64_t width, int64_t x, int64_t y) {
    const uint8_t* p = rgba + 4 * (y * width + x);
    return {p[0], p[1], p[2], p[3]};
}

// Whether every component is within `tolerance` of the expected one (lossy codecs and resampling).
inline bool near(RGBA actual, RGBA expected, int tolerance = 48) {
    for (size_t c = 0; c < 4; ++c) {
        if (std::abs(actual[c] - expected[c]) > tolerance) {
            return false;
        }
    }
    return true;
}

// The frame number that the numbered fixture clips show: 16 blocks of 8 × 18 pixels on a 64 × 36
// picture, block b (8 to a row, from the top left) bright when bit b is set. Reads a picture of any size.
inline int64_t frameNumber(const uint8_t* rgba, int64_t width, int64_t height) {
    int64_t number = 0;
    for (int b = 0; b < 16; ++b) {
        int64_t x = ((b % 8) * 8 + 4) * width / 64;
        int64_t y = ((b / 8) * 18 + 9) * height / 36;
        if (pixelAt(rgba, width, x, y)[1] > 128) {
            number |= int64_t{1} << b;
        }
    }
    return number;
}
