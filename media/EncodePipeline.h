// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "encoder/GIFEncoder.h"
#include "encoder/GIFPalette.h"
#include "encoder/Histogram.h"
#include "encoder/GIFRaster.h"

#include "media/GIFFrame.h"
#include "media/GIFOptions.h"

// The per-call decisions of GIFMedia::encode, exposed for tests.
namespace EncodePipeline {

// Positions 0, k, 2k ... below n with k = max(1, (n + 7) / 8): at most 8 frames, the first always.
std::vector<int64_t> paletteFrames(int64_t n);

// A frame whose colours go into the one palette, with its share of the palette's histogram.
struct PaletteFrame {
    int64_t position = 0;
    int64_t weight = 1;   // how many of the document's frames it stands for, over the weights' common divisor
    bool spread = false;  // one of paletteFrames(n); otherwise a still image none of those is

    friend bool operator==(const PaletteFrame&, const PaletteFrame&) = default;
};

// The frames the palette of `frames` is made of: the spread-out frames of paletteFrames, then, unless
// `quality` gives every frame a table of its own, every other still image, so that a slideshow keeps
// the colours of pictures the spread-out frames miss. A spread-out frame stands for the k frames from
// it up to the next, less the stills among them; such a still for its duration counted in frames of the
// spread-out frame's. When every still is spread out, all weights are 1.
std::vector<PaletteFrame> choosePaletteFrames(const std::vector<GIFFrame>& frames, GIFQuality quality);

// Every position in full mode; in sampled mode 0, j, 2j ... below n with j = max(1, (n + 11) / 12).
std::vector<int64_t> writtenFrames(int64_t n, bool sample);

// Whether the palette must reserve a transparent entry: only when the options ask for transparency
// and some frame's preview has alpha or its placement leaves part of the canvas uncovered.
bool needsTransparency(const std::vector<GIFFrame>& frames, const GIFOptions& options);

// What the writer may do beyond the changed rectangle, from the document's smaller-file and lossy settings.
GIFCompression compressionOf(const GIFOptions& options);

// The colours of the global palette: the median cut of a bucket histogram and, with the smaller file,
// that cut refined by the exact colours (GIFPalette::refined). Its writer maps every pixel to the exact
// nearest entry, so the palette may keep colours that a bucket merges: the few of a screen, the steps
// of a gradient.
class PaletteColors {
public:
    explicit PaletteColors(bool exact) : exact_(exact) {}

    // Adds the sampled pixels of `raster`, `weight` times each.
    void add(const GIFRaster& raster, int64_t weight);

    // Adds what was added to `other` (made for the same smaller-file setting), as adding it here would
    // have: the colours of several pictures can be gathered apart and then merged in any order.
    void merge(const PaletteColors& other);

    // The median cut of what was added into at most `maximum` colours, counting the transparent entry;
    // `threads` share the refinement by exact colours without changing it.
    GIFPalette palette(int64_t maximum, bool transparent, int threads = 1) const;

private:
    bool exact_;
    Histogram buckets_;
    ColorCounts counts_;
};

// The global palette from the rasters of the palette frames `chosen` (choosePaletteFrames), each drawn
// once by `draw` in their order and merged by its weight, added to `merged` (the colours of palette
// frames taken already, gathered for the same smaller-file setting) when given. Throws what `draw`
// throws.
GIFPalette palette(const std::vector<PaletteFrame>& chosen, const GIFOptions& options, bool transparency,
                   const std::function<GIFRaster(const PaletteFrame&)>& draw,
                   const PaletteColors* merged = nullptr);

// The global palette of the colours of the palette frames, gathered (PaletteColors(options.smaller), each
// frame added with its weight) by the caller: what palette() makes of the same frames.
GIFPalette palette(const PaletteColors& colours, const GIFOptions& options, bool transparency, int threads = 1);

}  // namespace EncodePipeline
