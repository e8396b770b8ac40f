// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include "encoder/Color.h"

// A colour as the colour well gives it: sRGB components, nominally 0...1.
struct SRGBColor {
    double red = 0;
    double green = 0;
    double blue = 0;

    friend constexpr bool operator==(const SRGBColor&, const SRGBColor&) = default;
};

// The canvas colour of `colour`: each component × 255 with the fraction dropped (0.5 gives 127).
// Nothing when a component is not a number or lies outside 0...1, which sRGB cannot express.
std::optional<RGB> toRGB(const SRGBColor& colour) noexcept;
