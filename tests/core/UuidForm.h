// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

// True when `text` is the text form of a version 4 UUID: 8-4-4-4-12 upper-case hexadecimal digits,
// the version digit 4, the variant digit 8, 9, A or B.
inline bool isVersion4UuidText(std::string_view text) {
    if (text.size() != 36) {
        return false;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') {
                return false;
            }
        } else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return text[14] == '4' && std::string_view("89AB").find(text[19]) != std::string_view::npos;
}
