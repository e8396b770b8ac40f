// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

#include "style/ThemeRGB.h"

// The accent colour family of one tool of the family.
struct ThemePalette {
    ThemeRGB accent;
    ThemeRGB highlight;
    ThemeRGB glow;
    ThemeRGB shadow;

    // The palette for the application whose display name is `name`, by exact comparison: violet for
    // "OrviGIF", green for "OrviExtract", orange for any other name.
    static ThemePalette forApp(std::string_view name);

    friend bool operator==(const ThemePalette&, const ThemePalette&) = default;
};
