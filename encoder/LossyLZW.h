// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "encoder/GIFPalette.h"
#include "encoder/GIFRaster.h"
#include "encoder/GIFRect.h"

// How far, in levels, lossy coding may take a pixel's colour beyond where its own entry is, at `lossy`
// (0...100, clamped): 0 at 0, then from about half a level, growing faster toward 21.5 at 100.
double lossyTolerance(int64_t lossy) noexcept;

// The tolerance as a bound on lossyDistance, which grows by at least 1 per step of the setting.
int32_t lossyLimit(int64_t lossy) noexcept;

// Squared colour difference weighted for the eye, which tells green apart best and blue worst: nine
// times the square of a distance in levels.
constexpr int32_t lossyDistance(int32_t dr, int32_t dg, int32_t db) noexcept {
    return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

// Appends a GIF LZW code stream like lzwCompress, but where the string being coded has no child for a
// pixel's index it may take an existing child instead, so that strings grow longer: the one nearest the
// pixel's true colour in `raster` among those whose lossyDistance from it exceeds that of the pixel's
// own entry by at most lossyLimit(lossy). `indices` holds the indices of `bounds` (within `raster`) row
// by row and is left holding the indices written, which is what a decoder shows. With a palette with
// transparency, index 0 is never changed, and an opaque pixel takes it only where `shown` (nullptr, or
// the canvas a decoder shows under the frame, one word per pixel as the writer keeps it) shows a
// colour that qualifies. With `lossy` 0 the stream is lzwCompress's.
void lossyLzwCompress(std::span<uint8_t> indices, const GIFRaster& raster, const GIFRect& bounds,
                      const GIFPalette& palette, const uint32_t* shown, int64_t lossy, int minimumBits,
                      std::vector<uint8_t>& out);
