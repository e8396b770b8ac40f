// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/ProgressLine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// Draws one progress line from a single clamped fraction, so bar and percentage agree.
std::string progressLine(std::optional<double> fraction, const std::string& text, int width) {
    const double known = fraction && std::isfinite(*fraction) ? std::clamp(*fraction, 0.0, 1.0) : 0.0;
    // Rounds down, so the bar is full only at 1.0: 0.99 of 30 gives 29 marks.
    const int filled = static_cast<int>(std::floor(known * width));
    std::string line(1, '[');
    line.append(static_cast<size_t>(filled), '#');
    line.append(static_cast<size_t>(width - filled), '.');
    line += ']';
    if (fraction && std::isfinite(*fraction)) {
        char percent[8];
        std::snprintf(percent, sizeof percent, " %3d%%", static_cast<int>(std::floor(known * 100)));
        line += percent;
    } else {
        // Five spaces, as wide as "  40%", keep the text in the same column.
        line += "     ";
    }
    if (!text.empty()) {
        line += "  " + text;
    }
    return line;
}
