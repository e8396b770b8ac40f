// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/CanvasSizing.h"

#include <algorithm>
#include <cmath>

// Turns sizing modes into picker labels and back, the lookup comparing against the label switch
// itself so the two directions cannot disagree, and brings canvas sides to whole pixels.
std::string_view label(CanvasSizing sizing) noexcept {
    switch (sizing) {
        case CanvasSizing::first:
            return "First frame";
        case CanvasSizing::largest:
            return "Largest";
        case CanvasSizing::smallest:
            return "Smallest";
        case CanvasSizing::manual:
            return "Manual";
    }
    return {};
}

std::optional<CanvasSizing> canvasSizing(std::string_view text) noexcept {
    for (CanvasSizing each : allCanvasSizings) {
        if (label(each) == text) {
            return each;
        }
    }
    return std::nullopt;
}

int64_t canvasDimension(double value) noexcept {
    // std::clamp would pass NaN through, and casting that to an integer is undefined.
    if (std::isnan(value)) {
        return 1;
    }
    // Clamping first keeps infinities and huge values within the cast's range: 0.2 gives 1, 2.5
    // gives 3.
    const double clamped = std::clamp(value, 1.0, static_cast<double>(maximumCanvasSide));
    return static_cast<int64_t>(std::round(clamped));
}
