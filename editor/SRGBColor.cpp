// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/SRGBColor.h"

#include <cstdint>

namespace {

// Truncation means only exactly 1.0 reaches 255: 0.999 × 255 is about 254.7 and gives 254.
// Infinities fail the range test like any other outside value.
std::optional<int64_t> component(double value) noexcept {
    // Written so that NaN fails too.
    if (!(value >= 0.0 && value <= 1.0)) {
        return std::nullopt;
    }
    return static_cast<int64_t>(value * 255.0);
}

}  // namespace

std::optional<RGB> toRGB(const SRGBColor& colour) noexcept {
    auto r = component(colour.red);
    auto g = component(colour.green);
    auto b = component(colour.blue);
    if (!r || !g || !b) {
        return std::nullopt;
    }
    return RGB{*r, *g, *b};
}
