// SPDX-License-Identifier: GPL-3.0-or-later
#include "style/ThemePalette.h"

// Maps an application name to four fixed colours, listed in member order accent, highlight, glow,
// shadow, with a fallback set so that an unknown name still yields a palette.
ThemePalette ThemePalette::forApp(std::string_view name) {
    if (name == "OrviGIF") {
        return {ThemeRGB::hex(0xCF9CFF), ThemeRGB::hex(0xF1D4FF), ThemeRGB::hex(0xBA59FF),
                ThemeRGB::hex(0x682CE3)};
    }
    if (name == "OrviExtract") {
        return {ThemeRGB::hex(0x52E8B8), ThemeRGB::hex(0xB2FFE4), ThemeRGB::hex(0x20D6A6),
                ThemeRGB::hex(0x057C6A)};
    }
    return {ThemeRGB::hex(0xFFA964), ThemeRGB::hex(0xFFDDB1), ThemeRGB::hex(0xFF813A),
            ThemeRGB::hex(0xCD451E)};
}
