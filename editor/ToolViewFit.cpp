// SPDX-License-Identifier: GPL-3.0-or-later
// Fitting the document under a size limit, and thinning its clips.

#include "editor/ToolView.h"

#include "editor/ByteCount.h"
#include "editor/FitUnder.h"
#include "media/SizeEstimate.h"
#include "core/Workbench.h"

#include <map>
#include <utility>

namespace {

std::string fitTitle(int64_t limit) {
    return "Fitting under " + formatByteCount(limit);
}

}  // namespace

// Searches in a workbench job on copies of the frames and options, then writes the chosen settings
// back in the completion callback. The call does nothing while the workbench is busy, when there
// are no frames, or when the limit is below one byte.
void ToolView::fitUnder(int64_t limit) {
    if (workbench_.busy() || frames_.empty() || limit < 1) {
        return;
    }
    halt();
    const FitUnder::Settings start{options_.dither, options_.smaller, options_.width, std::nullopt,
                                   options_.quality};
    workbench_.perform(
        fitTitle(limit),
        [media = services_.media, frames = frames_, options = options_, locked = locked_, ratio = ratio_,
         limit, start, cache = estimateCache()](const ProgressReporter& progress) {
            // The search can ask for the same clip rate with different widths or qualities, so
            // each thinned frame list is built once per rate and reused until the search ends.
            std::map<int64_t, std::vector<GIFFrame>> thinnedFrames;
            const FitUnder::Estimator estimate = [&](const FitUnder::Settings& s) {
                GIFOptions o = options;
                o.dither = s.dither;
                o.smaller = s.smaller;
                o.quality = s.quality;
                o.width = s.width;
                o.height = FitUnder::heightFor(s.width, options, locked, ratio);
                if (!s.clipRate) {
                    return GIFMedia::estimateSize(media, frames, o, cache.get());
                }
                auto found = thinnedFrames.find(*s.clipRate);
                if (found == thinnedFrames.end()) {
                    found = thinnedFrames.emplace(*s.clipRate, FitUnder::thinned(frames, *s.clipRate)).first;
                }
                return GIFMedia::estimateSize(media, found->second, o, cache.get());
            };
            return FitUnder::search(limit, start, FitUnder::thinningRates(frames), estimate, progress);
        },
        [this, alive = alive_, limit, start](FitUnder::Outcome outcome) {
            // The callback holds a plain this, so the shared flag has to be checked before any
            // member is touched.
            if (!*alive) {
                return;
            }
            if (!outcome.fits) {
                workbench_.report(FitUnder::cantFitText(limit, outcome.estimate), "");
                return;
            }
            // One step puts back the settings, the clips' frames and the limit the fit chose.
            const Step step(*this, "Fit Under", true);
            limit_ = limit;
            const FitUnder::Settings& s = outcome.settings;
            // Each value is compared with the one the search started from, so a setting the fit
            // left alone never goes through its setter.
            if (s.dither != start.dither) {
                setDither(s.dither);
            }
            if (s.smaller != start.smaller) {
                setSmaller(s.smaller);
            }
            if (s.width != start.width) {
                // Worked out before setWidth, because heightFor reads options_ as they stand
                // before the change.
                const int64_t height = FitUnder::heightFor(s.width, options_, locked_, ratio_);
                setWidth(static_cast<double>(s.width));
                if (!locked_) {
                    setHeight(static_cast<double>(height));
                }
            }
            if (s.clipRate) {
                thinClips(*s.clipRate);
            }
            if (s.quality != start.quality) {
                setQuality(s.quality);
            }
            // Stored after the setters and thinClips, so these values stand whatever those calls
            // did to them.
            lastFit_ = outcome;
            estimate_ = outcome.estimate;
            notify();
        });
    notify();
}

void ToolView::clearLimit() {
    limit_.reset();
    notify();
}

// Also called from fitUnder while its own Step is open, so this Step can be nested in another.
void ToolView::thinClips(int64_t fps) {
    const Step step(*this, "Thin Clips");
    halt();
    frames_ = FitUnder::thinned(frames_, fps);
    // Thinning can drop frames, so the selection is rebuilt from the ids that remain. If A, B and
    // C were selected and B is dropped, A and C stay selected; if none remain, the selection ends
    // up empty.
    std::set<Uuid> kept;
    for (const GIFFrame& frame : frames_) {
        if (selection_.contains(frame.id)) {
            kept.insert(frame.id);
        }
    }
    selection_ = std::move(kept);
    renew();
    notify();
}
