// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// Whole-pixel size of a picture.
struct PixelSize {
    int64_t width = 0;
    int64_t height = 0;
    friend constexpr bool operator==(const PixelSize&, const PixelSize&) = default;
};

// The largest image decoded whole, checked on the declared size before any pixels are allocated: each
// side at most 16384 pixels and at most 64 Mi pixels in all (256 MiB of RGBA). JPEGs, decoded at a
// reduced scale, are not held to it.
inline constexpr int64_t kMaxDecodeSide = 16384;
inline constexpr int64_t kMaxDecodePixels = int64_t{64} * 1024 * 1024;

// True when an image of the declared size is positive and within the limits above.
bool withinDecodeLimits(PixelSize size) noexcept;

// `size` scaled down, aspect kept, so that its longer side is `maximum` (each side at least 1); a size that
// already fits is returned unchanged. `size` must be positive and `maximum` at least 1.
PixelSize fittedSize(PixelSize size, int64_t maximum) noexcept;
