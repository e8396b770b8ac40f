// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "encoder/GIFRaster.h"
#include "encoder/GIFRect.h"

// Deterministic benchmark pictures: integer arithmetic and a fixed generator, so that every run on every
// machine compresses and quantizes the same bytes. All pixels are opaque.
namespace synthetic {

// A photo-like picture: smooth gradients, per-pixel noise of a few levels and hard-edged shapes.
GIFRaster photo(int64_t width, int64_t height, uint64_t seed);

// A screenshot-like picture: large flat panels, thin borders, a short gradient bar and text-like detail.
GIFRaster flat(int64_t width, int64_t height, uint64_t seed);

// `raster` with one small rectangle (a twelfth of each side, inside the canvas) repainted, as the next
// frame of a clip in which little moves. Returns the changed rectangle in `changed`.
GIFRaster withChangedPatch(const GIFRaster& raster, uint64_t seed, GIFRect& changed);

}  // namespace synthetic
