// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// An exact position in a clip: value / timescale seconds.
struct MediaTime {
    int64_t value = 0;
    int32_t timescale = 1;

    double seconds() const noexcept { return static_cast<double>(value) / timescale; }
    friend constexpr bool operator==(const MediaTime&, const MediaTime&) = default;
};
