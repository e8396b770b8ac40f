// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

#include "encoder/GIFRaster.h"

class Renderer;
struct GIFFrame;

// Hands out the rasters of a fixed sequence of frames in order, drawing each once with one Renderer.
// With `ahead`, a thread of its own draws the next frame while the caller works on the current one, so
// that decoding and drawing overlap mapping and compression; at most one raster waits beyond those the
// caller holds. The bytes are those of drawing the same frames one after another on the caller's thread.
class RenderAhead {
public:
    // `order` and the frames it points to, and `renderer`, outlive this object; the renderer is used by
    // no one else meanwhile.
    RenderAhead(Renderer& renderer, std::vector<const GIFFrame*> order, bool ahead);
    // Stops drawing ahead; waits for a draw in progress to end.
    ~RenderAhead();
    RenderAhead(const RenderAhead&) = delete;
    RenderAhead& operator=(const RenderAhead&) = delete;

    // The next frame's raster. Throws TaskCancelled first if the job was cancelled, as drawing would,
    // then whatever drawing that frame threw. Called at most once per frame of `order`.
    GIFRaster next();

private:
    void work(std::stop_token stop);

    Renderer& renderer_;
    std::vector<const GIFFrame*> order_;
    size_t taken_ = 0;

    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::optional<GIFRaster> ready_;  // the next raster, once drawn
    std::exception_ptr failure_;      // what drawing the next frame threw instead
    std::jthread worker_;             // last, so that it stops before the members above go
};
