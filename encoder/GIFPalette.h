// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "encoder/Color.h"
#include "encoder/GIFRaster.h"
#include "encoder/GIFRect.h"
#include "encoder/Histogram.h"

// A GIF colour table. When `transparent` is set, entry 0 is the transparent colour (always black) and
// only transparent pixels map to it.
struct GIFPalette {
    std::vector<RGB> colors;
    bool transparent = false;

    // Bits of an index into the table: 1 for one colour, else ceil(log2(colors.size())).
    int tableBits() const noexcept;

    // Median cut of `histogram` into at most `maximum` colours, counting the transparent entry.
    // Deterministic: depends only on the buckets' keys and samples. Never empty: a histogram without
    // pixels and without transparency gives the single colour black.
    static GIFPalette make(const Histogram& histogram, int64_t maximum, bool transparent);

    // The same from exact colours: a picture of at most `maximum` colours (less the transparent entry)
    // keeps each of them exactly.
    static GIFPalette make(const ColorCounts& counts, int64_t maximum, bool transparent);

    // The same palette with each colour (but the transparent entry) moved to the average of the colours
    // of `counts` nearest to it, rounded (Lloyd's step): at most `rounds` times, until no colour moves.
    // A colour nearest to none stays. Each step lowers the squared error over `counts` or keeps it.
    // `threads` (at least 1) share each step's nearest searches; the result does not depend on them.
    GIFPalette refined(const ColorCounts& counts, int rounds, int threads = 1) const;

    // Palette indices of the pixels of `bounds` (which must lie within `raster`), row by row, using the
    // nearest colour through a per-call bucket cache, with Floyd–Steinberg error diffusion when `dither`.
    // Throws TaskCancelled at the start of a row when the running job has been cancelled, and
    // std::invalid_argument when `bounds` does not lie within `raster`.
    std::vector<uint8_t> indices(const GIFRaster& raster, const GIFRect& bounds, bool dither) const;

    // The same, writing into `out` (resized to bounds.width × bounds.height), so that a caller can reuse
    // its storage across frames.
    void indices(const GIFRaster& raster, const GIFRect& bounds, bool dither,
                 std::vector<uint8_t>& out) const;

    friend bool operator==(const GIFPalette&, const GIFPalette&) = default;
};
