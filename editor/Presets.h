// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "media/GIFFrame.h"
#include "media/GIFOptions.h"

// The fixed choices the inspector offers; the command-line front offers the same ones.

// An export preset: a canvas width (set as by the width field), a speed and a colour budget.
struct ExportPreset {
    std::string_view name;
    double width;
    double speed;
    GIFQuality quality;
};

// "Chat", "Email", "Web", "Best Quality", in menu order.
inline constexpr std::array<ExportPreset, 4> exportPresets{{
    {"Chat", 320, 1.25, GIFQuality::compact},
    {"Email", 480, 1.1, GIFQuality::compact},
    {"Web", 640, 1.0, GIFQuality::standard},
    {"Best Quality", 1080, 1.0, GIFQuality::high},
}};

// The preset named exactly `name`; any other text gets "Best Quality".
const ExportPreset& exportPreset(std::string_view name) noexcept;

// Canvas widths of the width menu.
inline constexpr std::array<int64_t, 5> widthPresets{320, 480, 640, 800, 1080};

// A width menu entry: the number followed by " px" ("320 px").
std::string widthPresetLabel(int64_t width);

// A ratio menu entry; "Original" has no fixed value (it is the first frame's width ÷ height).
struct RatioPreset {
    std::string_view label;
    std::optional<double> ratio;
};

inline constexpr std::array<RatioPreset, 5> ratioPresets{{
    {"Original", std::nullopt},
    {"1:1", 1.0},
    {"16:9", 16.0 / 9.0},
    {"9:16", 0.5625},
    {"4:3", 4.0 / 3.0},
}};

// A numeric field bound to one frame property, with the range its commits are clamped into.
struct FrameField {
    std::string_view label;
    double GIFFrame::*member;
    double lower;
    double upper;
};

// "Scale %", "X", "Y", "Frame seconds".
inline constexpr std::array<FrameField, 4> frameFields{{
    {"Scale %", &GIFFrame::scale, 1, 1000},
    {"X", &GIFFrame::x, -16384, 16384},
    {"Y", &GIFFrame::y, -16384, 16384},
    {"Frame seconds", &GIFFrame::duration, 0.02, 163},
}};

// The field labelled exactly `label`, or nullptr.
const FrameField* frameField(std::string_view label) noexcept;

// Frame rates offered for video import.
inline constexpr std::array<int64_t, 4> fpsChoices{10, 15, 20, 25};

// Range of the repetition count ("Repeats (1–99)" and the "Additional repeats" stepper).
inline constexpr int64_t minimumRepeats = 1;
inline constexpr int64_t maximumRepeats = 99;

// Range of the speed slider.
inline constexpr double minimumSpeed = 0.25;
inline constexpr double maximumSpeed = 4.0;
