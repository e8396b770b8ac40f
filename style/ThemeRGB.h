// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// An sRGB colour of the theme, each component in 0...1.
struct ThemeRGB {
    double red = 0;
    double green = 0;
    double blue = 0;

    constexpr ThemeRGB() = default;
    constexpr ThemeRGB(double r, double g, double b) : red(r), green(g), blue(b) {}

    // The colour written as 0xRRGGBB: each byte divided by 255. Bits above 23 are ignored.
    static constexpr ThemeRGB hex(uint32_t rrggbb) {
        return {static_cast<double>((rrggbb >> 16) & 0xFF) / 255.0,
                static_cast<double>((rrggbb >> 8) & 0xFF) / 255.0,
                static_cast<double>(rrggbb & 0xFF) / 255.0};
    }

    friend constexpr bool operator==(const ThemeRGB&, const ThemeRGB&) = default;
};
