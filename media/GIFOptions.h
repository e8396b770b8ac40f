// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "encoder/Color.h"
#include "encoder/GIFLoop.h"

// How a picture is sized on the canvas before its extra scale.
enum class GIFFit { fit, fill, stretch, original };

// Colour budget of the file.
enum class GIFQuality { compact, standard, high };

// Every case, in the order the inspector lists them.
inline constexpr std::array<GIFFit, 4> allGIFFits{GIFFit::fit, GIFFit::fill, GIFFit::stretch,
                                                  GIFFit::original};
inline constexpr std::array<GIFLoop, 3> allGIFLoops{GIFLoop::none, GIFLoop::count, GIFLoop::infinite};
inline constexpr std::array<GIFQuality, 3> allGIFQualities{GIFQuality::compact, GIFQuality::standard,
                                                           GIFQuality::high};

// The user-facing label of a case ("Fit", "Original Size", "Repeat", "High" ...).
std::string_view label(GIFFit fit) noexcept;
std::string_view label(GIFLoop loop) noexcept;
std::string_view label(GIFQuality quality) noexcept;

// The case whose label is exactly `text`, or nothing (labels compare case-sensitively).
std::optional<GIFFit> gifFit(std::string_view text) noexcept;
std::optional<GIFLoop> gifLoop(std::string_view text) noexcept;
std::optional<GIFQuality> gifQuality(std::string_view text) noexcept;

// Most colours of the global palette, transparent entry included: 64 for compact, else 256.
constexpr int64_t colors(GIFQuality quality) noexcept {
    return quality == GIFQuality::compact ? 64 : 256;
}

// The export options of an animation.
struct GIFOptions {
    int64_t width = 640;          // canvas width; an export needs 1...4096
    int64_t height = 360;         // canvas height; an export needs 1...4096
    bool transparent = true;      // uncovered and transparent areas stay transparent
    RGB background = RGB::black;  // canvas colour when not transparent
    double speed = 1.0;           // playback speed factor
    GIFLoop loop = GIFLoop::infinite;
    int64_t count = 1;  // repetitions when loop is count
    GIFQuality quality = GIFQuality::standard;
    bool dither = false;   // Floyd–Steinberg; every frame is then written whole
    bool smaller = false;  // pixels that show what the canvas already shows are written transparent
    int64_t lossy = 0;     // 0 (off) ... 100: how far LZW may stray from a pixel's colour to save bytes
};

// Lossy compression runs from 0 (off) to this.
inline constexpr int64_t maximumLossy = 100;
