// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/EncodePipeline.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <future>
#include <numeric>
#include <optional>
#include <set>
#include <string>

#include "encoder/Cancellation.h"
#include "encoder/GIFEncoder.h"
#include "encoder/GIFPalette.h"
#include "encoder/Histogram.h"
#include "media/GIFMedia.h"
#include "media/RenderAhead.h"
#include "media/Renderer.h"
#include "core/FileHelpers.h"
#include "core/ToolError.h"

namespace {

constexpr int64_t kMaximumSide = 4096;
constexpr int64_t kPaletteSampleLimit = 24000;
// Steps of refining the smaller file's palette by its exact colours. The error falls less with each;
// past eight, by less than a tenth of a decibel on the benchmark clips, at a few milliseconds a step.
constexpr int kRefineRounds = 8;

std::vector<int64_t> every(int64_t n, int64_t step) {
    std::vector<int64_t> positions;
    for (int64_t p = 0; p < n; p += step) {
        positions.push_back(p);
    }
    return positions;
}

GIFMedia::Encoded run(const MediaServices& services, const std::vector<GIFFrame>& frames,
                      const GIFOptions& options, bool sample, bool transparency,
                      const ProgressReporter& progress) {
    auto n = static_cast<int64_t>(frames.size());
    Renderer renderer(services, options, sample);
    std::vector<EncodePipeline::PaletteFrame> chosen =
        EncodePipeline::choosePaletteFrames(frames, options.quality);
    std::vector<int64_t> written = EncodePipeline::writtenFrames(n, sample);
    auto m = static_cast<int64_t>(written.size());

    // The palette samples a few thousand pixels of a frame, which a still's preview gives as well: an
    // added still is drawn from it, so that its picture is decoded once, when it is written, and no
    // raster waits for that. The spread-out frames, and a still without a preview, are drawn in full.
    const auto fromPreview = [&](const EncodePipeline::PaletteFrame& chosenFrame) {
        return !chosenFrame.spread && frames[static_cast<size_t>(chosenFrame.position)].thumbnail;
    };

    // Every other frame is drawn in this order, the palette's first; an export draws the next one while
    // the current one is encoded, a sample (from small previews) draws in turn.
    std::vector<const GIFFrame*> order;
    order.reserve(chosen.size() + written.size());
    for (const EncodePipeline::PaletteFrame& chosenFrame : chosen) {
        if (!fromPreview(chosenFrame)) {
            order.push_back(&frames[static_cast<size_t>(chosenFrame.position)]);
        }
    }
    for (int64_t p : written) {
        order.push_back(&frames[static_cast<size_t>(p)]);
    }
    // The stills drawn from previews go first, before the drawing-ahead thread starts: the platform's
    // drawing is used from one thread at a time. Merging the histograms is the same in any order.
    EncodePipeline::PaletteColors fromPreviews(options.smaller);
    std::vector<EncodePipeline::PaletteFrame> drawnInFull;
    {
        Renderer previews(services, options, true);
        for (const EncodePipeline::PaletteFrame& chosenFrame : chosen) {
            if (fromPreview(chosenFrame)) {
                fromPreviews.add(previews.draw(frames[static_cast<size_t>(chosenFrame.position)]),
                                 chosenFrame.weight);
            } else {
                drawnInFull.push_back(chosenFrame);
            }
        }
    }
    RenderAhead drawn(renderer, std::move(order), !sample);
    GIFPalette palette = EncodePipeline::palette(
        drawnInFull, options, transparency, [&](const EncodePipeline::PaletteFrame&) { return drawn.next(); },
        &fromPreviews);

    GIFEncoder encoder(options.width, options.height, std::move(palette), options.quality == GIFQuality::high,
                       options.dither, options.loop, options.count, EncodePipeline::compressionOf(options));
    // An export codes each frame while the next one is mapped; a sample's few small previews give the
    // other thread too little to do.
    if (!sample) {
        encoder.compressBehind();
    }
    std::vector<double> durations;
    durations.reserve(frames.size());
    for (const GIFFrame& frame : frames) {
        durations.push_back(frame.duration);
    }
    std::vector<int64_t> delays = GIFEncoder::delays(durations, options.speed);

    // Each written frame is drawn once; with transparency the next one is taken ahead, because the
    // writer needs it to decide the disposal, and with a palette per frame too, so that its palette and
    // indices are worked out on another thread while this one is written. At most two rasters are held
    // here at a time.
    const bool local = options.quality == GIFQuality::high;
    GIFRaster current = drawn.next();
    std::optional<GIFEncoder::Ahead> ready;
    for (int64_t i = 0; i < m; ++i) {
        std::optional<GIFRaster> following;
        if ((transparency || local) && i + 1 < m) {
            following = drawn.next();
        } else if (!transparency && !local && i > 0) {
            current = drawn.next();
        }
        // Declared after `following`, so that leaving early waits for the work before the raster goes.
        std::future<std::optional<GIFEncoder::Ahead>> coming;
        if (local && following) {
            coming = std::async(std::launch::async,
                                [&encoder, &current, next = &*following, token = runningStopToken()] {
                                    const CancellationScope scope(token);
                                    return encoder.ahead(*next, &current);
                                });
        }
        encoder.frame(current, delays[static_cast<size_t>(written[i])],
                      transparency && following ? &*following : nullptr, ready ? &*ready : nullptr);
        ready = coming.valid() ? coming.get() : std::nullopt;
        if (progress) {
            progress(static_cast<double>(i + 1) / static_cast<double>(m),
                     "Frame " + std::to_string(i + 1) + " of " + std::to_string(m));
        }
        if (following) {
            current = std::move(*following);
        }
    }
    return {encoder.finish(), m};
}

}  // namespace

namespace EncodePipeline {

std::vector<int64_t> paletteFrames(int64_t n) {
    return every(n, std::max<int64_t>(1, (n + 7) / 8));
}

std::vector<PaletteFrame> choosePaletteFrames(const std::vector<GIFFrame>& frames, GIFQuality quality) {
    // Weights in hundredths of a frame, so that a still's time can be counted in frames.
    constexpr int64_t kUnit = 100;
    constexpr double kLongest = 1000;  // frames a still counts for at most, however short the others
    auto n = static_cast<int64_t>(frames.size());
    const int64_t k = std::max<int64_t>(1, (n + 7) / 8);
    std::vector<PaletteFrame> chosen;
    for (int64_t p : paletteFrames(n)) {
        chosen.push_back({p, k * kUnit, true});
    }
    // With a table per frame the shared one colours nothing, so it is left as it was.
    if (quality != GIFQuality::high) {
        for (int64_t p = 0; p < n; ++p) {
            if (p % k == 0 || frames[static_cast<size_t>(p)].time) {
                continue;
            }
            // A still shown for a second among frames of a fifteenth stands for fifteen of them: a title
            // card in a long clip keeps its colours, a slideshow's stills weigh alike.
            const auto spread = static_cast<size_t>(p / k);
            const double shown = frames[static_cast<size_t>(p)].duration;
            const double beside = frames[static_cast<size_t>(chosen[spread].position)].duration;
            const double count = beside > 0 && shown > 0 ? std::min(shown / beside, kLongest) : 1;
            chosen[spread].weight -= kUnit;
            chosen.push_back({p, std::max<int64_t>(1, std::llround(count * kUnit)), false});
        }
    }
    // Equal weights merge as plain histograms do, so the palette of a document without added stills
    // stays what it was.
    int64_t divisor = 0;
    for (const PaletteFrame& frame : chosen) {
        divisor = std::gcd(divisor, frame.weight);
    }
    for (PaletteFrame& frame : chosen) {
        frame.weight /= divisor;
    }
    return chosen;
}

std::vector<int64_t> writtenFrames(int64_t n, bool sample) {
    return every(n, sample ? std::max<int64_t>(1, (n + 11) / 12) : 1);
}

GIFCompression compressionOf(const GIFOptions& options) {
    return {options.smaller, std::clamp<int64_t>(options.lossy, 0, maximumLossy)};
}

GIFPalette palette(const std::vector<PaletteFrame>& chosen, const GIFOptions& options, bool transparency,
                   const std::function<GIFRaster(const PaletteFrame&)>& draw, const PaletteColors* merged) {
    PaletteColors combined = merged ? *merged : PaletteColors(options.smaller);
    for (const PaletteFrame& chosenFrame : chosen) {
        combined.add(draw(chosenFrame), chosenFrame.weight);
    }
    return palette(combined, options, transparency);
}

GIFPalette palette(const PaletteColors& colours, const GIFOptions& options, bool transparency, int threads) {
    // Reusing pixels needs the transparent entry in opaque documents too.
    return colours.palette(colors(options.quality), transparency || options.smaller, threads);
}

void PaletteColors::merge(const PaletteColors& other) {
    if (exact_) {
        counts_.merge(other.counts_);
    }
    buckets_.merge(other.buckets_);
}

void PaletteColors::add(const GIFRaster& raster, int64_t weight) {
    if (exact_) {
        counts_.add(raster, kPaletteSampleLimit, weight);
    }
    const Histogram histogram = raster.histogram(kPaletteSampleLimit);
    if (weight == 1) {
        buckets_.merge(histogram);
        return;
    }
    for (const auto& [key, sample] : histogram.entries()) {
        buckets_.merge(
            key, ColorSample{sample.count * weight, sample.r * weight, sample.g * weight, sample.b * weight});
    }
}

GIFPalette PaletteColors::palette(int64_t maximum, bool transparent, int threads) const {
    GIFPalette cut = GIFPalette::make(buckets_, maximum, transparent);
    if (!exact_) {
        return cut;
    }
    // Buckets too few to fill the palette, as a gradient's or a screen's can be, are cut again by their
    // exact colours.
    if (static_cast<int64_t>(cut.colors.size()) < maximum && counts_.entries().size() > cut.colors.size()) {
        cut = GIFPalette::make(counts_, maximum, transparent);
    }
    return cut.refined(counts_, kRefineRounds, threads);
}

bool needsTransparency(const std::vector<GIFFrame>& frames, const GIFOptions& options) {
    if (!options.transparent) {
        return false;
    }
    auto width = static_cast<double>(options.width);
    auto height = static_cast<double>(options.height);
    RectF canvas{0, 0, width, height};
    for (const GIFFrame& frame : frames) {
        if ((frame.thumbnail && frame.thumbnail->hasAlpha) ||
            !GIFMedia::drawnPlacement(frame, width, height).contains(canvas)) {
            return true;
        }
    }
    return false;
}

}  // namespace EncodePipeline

namespace GIFMedia {

Encoded encode(const MediaServices& services, const std::vector<GIFFrame>& frames, const GIFOptions& options,
               bool sample, const ProgressReporter& progress) {
    if (frames.empty()) {
        throw ToolError("Add a frame before exporting.");
    }
    if (options.width < 1 || options.width > kMaximumSide || options.height < 1 ||
        options.height > kMaximumSide) {
        throw ToolError("GIF dimensions must be between 1 and 4096 pixels.");
    }
    bool transparency = EncodePipeline::needsTransparency(frames, options);
    if (sample) {
        return run(services, frames, options, sample, transparency, progress);
    }

    // Every source file is read under its own scoped access, held for the whole call.
    std::vector<std::filesystem::path> files;
    std::set<std::filesystem::path> seen;
    for (const GIFFrame& frame : frames) {
        if (seen.insert(frame.url).second) {
            files.push_back(frame.url);
        }
    }
    std::function<Encoded(size_t)> within = [&](size_t i) -> Encoded {
        if (i == files.size()) {
            return run(services, frames, options, sample, transparency, progress);
        }
        return withFileAccess(files[i], [&] { return within(i + 1); });
    };
    return within(0);
}

}  // namespace GIFMedia
