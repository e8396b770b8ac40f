#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "encoder/GIFEncoder.h"
#include "encoder/GIFPalette.h"
#include "encoder/GIFRaster.h"

#include "media/GIFFrame.h"
#include "media/GIFOptions.h"

// The per-call decisions of GIFMedia::encode, exposed for tests.
namespace EncodePipeline {

// Positions 0, k, 2k ... below n with k = max(1, (n + 7) / 8): at most 8 frames, the first always.
std::vector<int64_t> paletteFrames(int64_t n);

// Every position in full mode; in sampled mode 0, j, 2j ... below n with j = max(1, (n + 11) / 12).
std::vector<int64_t> writtenFrames(int64_t n, bool sample);

// Whether the palette must reserve a transparent entry: only when the options ask for transparency
// and some frame's preview has alpha or its placement leaves part of the canvas uncovered.
bool needsTransparency(const std::vector<GIFFrame>& frames, const GIFOptions& options);

// What the writer may do beyond the changed rectangle, from the document's smaller-file and lossy settings.
GIFCompression compressionOf(const GIFOptions& options);

// The global palette from the rasters of the palette frames, which `next` hands out in the order of
// paletteFrames(n). Throws what `next` throws.
GIFPalette palette(int64_t n, const GIFOptions& options, bool transparency,
                   const std::function<GIFRaster()>& next);

}  // namespace EncodePipeline
