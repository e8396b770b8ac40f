// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "encoder/GIFRaster.h"
#include "encoder/GIFRect.h"
#include "media/GIFFrame.h"

// The size estimate's picture of what the writer does with each frame, worked out on a small canvas
// from the stored previews.
namespace FrameChanges {

// The canvas the previews are drawn on: the export's canvas scaled down to at most 320 pixels on its
// longer side (the size of a clip's preview), never up.
struct SmallCanvas {
    int64_t width = 1;
    int64_t height = 1;
    double scale = 1;  // small pixels per canvas pixel
};
SmallCanvas smallCanvas(int64_t width, int64_t height);

// `frame` placed on the small canvas as it is on the full one.
GIFFrame onSmallCanvas(const GIFFrame& frame, double scale);

// What the writer writes of one frame.
struct Change {
    GIFRect rect;         // on the drawn canvas
    bool whole = false;   // the whole canvas (the first frame, dithering, a restore before or at it)
    bool repeat = false;  // nothing changed: a 1 × 1 image
    // Pixels of `rect` that differ from the frame before by more than a few levels; all of them when
    // nothing is shown before it.
    int64_t moved = 0;
    int64_t faint = 0;  // the other pixels of `rect` that differ from the frame before, with `moved`

    friend bool operator==(const Change&, const Change&) = default;
};

// Called for each frame i ≥ 1 with the rasters of frames i − 1 and i and the writer's decision for i.
using Seen = std::function<void(int64_t i, const GIFRaster& before, const GIFRaster& now, const Change&)>;

// The writer's decision for each of `n` frames drawn by `draw(i)` (in order, each once, except where
// `samePicture(i)` says frame i draws exactly as frame i − 1 and is not drawn). `following` passes the
// next raster to the writer's decision as the encode does with transparency; `transparent` is whether
// the palette has the transparent entry; `countMoved` fills in Change::moved and faint. Throws what `draw`
// throws.
std::vector<Change> changes(int64_t n, const std::function<GIFRaster(int64_t)>& draw,
                            const std::function<bool(int64_t)>& samePicture, bool following, bool transparent,
                            bool dither, const Seen& seen = {}, bool countMoved = false);

// `now` with each pixel that differs from `before` by at most a few levels in every component (the
// faint change that Change::moved leaves out) as it is in `before`: the frame's moves alone. On a canvas
// whose pixels are `scale` small pixels a side (below 1: a larger canvas) the levels are divided by
// `scale`, since drawing scale⁻² pixels into one small pixel takes faint noise down about that far.
GIFRaster settled(const GIFRaster& before, const GIFRaster& now, double scale = 1);

// `rect` of a small canvas at `scale` as canvas pixels of a width × height canvas: widened by a pixel
// on each side when scaled, since smoothing spreads a change to its neighbours; within the canvas.
GIFRect toCanvas(const GIFRect& rect, double scale, int64_t width, int64_t height);

}  // namespace FrameChanges
