// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// How the canvas size follows the frames.
enum class CanvasSizing { first, largest, smallest, manual };

// Every case, in the order the inspector's picker lists them.
inline constexpr std::array<CanvasSizing, 4> allCanvasSizings{CanvasSizing::first, CanvasSizing::largest,
                                                              CanvasSizing::smallest, CanvasSizing::manual};

// The picker's label: "First frame", "Largest", "Smallest", "Manual".
std::string_view label(CanvasSizing sizing) noexcept;

// The case whose label is exactly `text`, or nothing.
std::optional<CanvasSizing> canvasSizing(std::string_view text) noexcept;

// Largest canvas side in pixels.
inline constexpr int64_t maximumCanvasSide = 4096;

// A canvas width or height: `value` clamped into 1...4096 (not a number gives 1), then rounded to the
// nearest integer, halves away from zero.
int64_t canvasDimension(double value) noexcept;
