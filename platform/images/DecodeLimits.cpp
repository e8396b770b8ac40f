// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/images/DecodeLimits.h"

#include <algorithm>
#include <cmath>

// Judges declared sizes against the decode limits and shrinks sizes to a longest side, holding no
// state.
bool withinDecodeLimits(PixelSize size) noexcept {
    return size.width > 0 && size.height > 0 && size.width <= kMaxDecodeSide &&
           size.height <= kMaxDecodeSide && size.width * size.height <= kMaxDecodePixels;
}

PixelSize fittedSize(PixelSize size, int64_t maximum) noexcept {
    int64_t longer = std::max(size.width, size.height);
    if (longer <= maximum) {
        return size;
    }
    double scale = static_cast<double>(maximum) / static_cast<double>(longer);
    auto side = [&](int64_t length) {
        if (length == longer) {
            return maximum;
        }
        // Fitting 4000x3 to 100 gives scale 0.025, so the short side would round from 0.075 to 0;
        // the clamp keeps it at 1.
        return std::clamp<int64_t>(std::llround(static_cast<double>(length) * scale), 1, maximum);
    };
    return {side(size.width), side(size.height)};
}
