// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Pieces of the names that parameterised tests are listed under, so that ctest shows a short readable
// name instead of the parameter's bytes. GoogleTest accepts only letters, digits and '_' in them.

#include <cmath>
#include <sstream>
#include <string>

// `value` as a name piece: "75_5" for 75.5, "Minus3" for -3, "NaN" for a value that is not a number.
inline std::string paramNumber(double value) {
    if (std::isnan(value)) {
        return "NaN";
    }
    std::ostringstream text;
    text << std::abs(value);
    std::string name = value < 0 ? "Minus" : "";
    for (char c : text.str()) {
        name += c == '.' ? '_' : c;
    }
    return name;
}
