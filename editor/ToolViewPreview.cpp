// SPDX-License-Identifier: GPL-3.0-or-later
// Preview playback and the size estimate.

#include "editor/ToolView.h"

#include "editor/ByteCount.h"
#include "encoder/Cancellation.h"
#include "encoder/GIFEncoder.h"
#include "media/GIFMedia.h"
#include "media/SizeEstimate.h"
#include "platform/Background.h"
#include "platform/Dispatcher.h"
#include "platform/Timers.h"
#include "core/Workbench.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace {

// A burst of edits leads to one estimate, this long after the last of them.
constexpr std::chrono::milliseconds estimateDebounce{450};

// A GIF delay is counted in hundredths of a second.
constexpr std::chrono::milliseconds delayUnit{10};

// `count` is the number of repeats after the first pass, so 3 means 4 passes. Endless looping is
// the largest int64_t, which lets playStep() use one comparison for all modes.
int64_t passesOf(const GIFOptions& options) {
    switch (options.loop) {
        case GIFLoop::none:
            return 1;
        case GIFLoop::count:
            // Keeps the addition below from overflowing.
            return options.count >= std::numeric_limits<int64_t>::max() - 1
                       ? std::numeric_limits<int64_t>::max()
                       : options.count + 1;
        case GIFLoop::infinite:
            return std::numeric_limits<int64_t>::max();
    }
    return 1;
}

}  // namespace

// Starts or stops, depending on whether a step timer exists. Ids, delays and the pass count are
// copied here, so the steps run on this copy and not on frames_.
void ToolView::playback() {
    if (player_) {
        stop();
        return;
    }
    Playback next;
    std::vector<double> durations;
    for (const GIFFrame& frame : frames_) {
        next.ids.push_back(frame.id);
        durations.push_back(frame.duration);
    }
    next.delays = GIFEncoder::delays(durations, options_.speed);
    next.passes = passesOf(options_);
    playback_ = std::move(next);
    // Shows the first frame at once instead of waiting for a timer.
    playStep();
}

void ToolView::playStep() {
    // The timer that called this step may still be on the stack: keep it until the next step.
    firedStep_ = std::move(player_);
    Playback& p = playback_;
    // The wrap is checked on entry, not after the last frame, so that frame keeps its full delay.
    // With three frames and one pass, the fourth call raises `pass` to 1 and ends playback.
    if (p.index == p.ids.size()) {
        p.index = 0;
        ++p.pass;
    }
    // The empty test ends playback without frames even when the passes are endless, and guards the
    // indexing below.
    if (p.ids.empty() || p.pass >= p.passes) {
        halt();
        notify();
        return;
    }
    preview_ = p.ids[p.index];
    const auto delay = p.delays[p.index] * delayUnit;
    ++p.index;
    player_ = services_.timers.start(delay, [this] { playStep(); });
    notify();
}

// The busy state is part of the key, so an estimate skipped while the workbench was busy is
// started again once it is free.
std::string ToolView::estimateKey() const {
    return revision_.text() + "-" + (workbench_.busy() ? "true" : "false");
}

void ToolView::restartEstimate(bool pause) {
    followingEstimate_ = true;
    // Stored before the work starts, so that followEstimateKey() sees no difference until
    // something changes again.
    estimateKey_ = estimateKey();
    stopRunningEstimate();
    updateEstimate(pause);
}

void ToolView::cancelEstimate() {
    followingEstimate_ = false;
    stopRunningEstimate();
}

void ToolView::followEstimateKey() {
    if (followingEstimate_ && estimateKey() != estimateKey_) {
        restartEstimate();
    }
}

void ToolView::stopRunningEstimate() {
    // Dropping the timer stops an estimate still waiting; the stop request below deals with one
    // already launched.
    estimateDebounce_.reset();
    if (estimateStop_) {
        // The background encode ends at its next check; its outcome, if any, is dropped.
        estimateStop_->request_stop();
        estimateStop_.reset();
    }
}

void ToolView::updateEstimate(bool pause) {
    if (workbench_.busy() || frames_.empty() || clipPreviews_ != GIFMedia::ClipPreviews::every) {
        return;
    }
    if (!pause) {
        launchEstimate(frames_, options_);
        return;
    }
    // Frames and options are captured by value, so the delayed launch uses the state at the time
    // of scheduling. A later edit replaces the timer through restartEstimate().
    estimateDebounce_ = services_.timers.start(
        estimateDebounce, [this, frames = frames_, options = options_] { launchEstimate(frames, options); });
}

// Created on first use and shared, so a background run still holding it keeps it alive after this
// object is gone.
std::shared_ptr<GIFMedia::EstimateCache> ToolView::estimateCache() {
    if (!estimateCache_) {
        estimateCache_ = std::make_shared<GIFMedia::EstimateCache>();
    }
    return estimateCache_;
}

void ToolView::launchEstimate(const std::vector<GIFFrame>& frames, const GIFOptions& options) {
    std::stop_source stop;
    estimateStop_ = stop;
    Dispatcher& dispatcher = services_.dispatcher;
    // The job works on its own copies. It captures `this` only to pass it on to the posted
    // callback, which checks `alive` before using it.
    services_.background.run(Background::Priority::utility,
                             [this, media = services_.media, frames, options, token = stop.get_token(),
                              &dispatcher, alive = alive_, cache = estimateCache()] {
                                 int64_t size = 0;
                                 try {
                                     CancellationScope scope(token);
                                     size = GIFMedia::estimateSize(media, frames, options, cache.get());
                                 } catch (...) {
                                     // A failed or cancelled estimate stores nothing; the waiting text stays.
                                     return;
                                 }
                                 dispatcher.post([this, token, alive, size] {
                                     // `alive` has to be tested before any member is touched. The
                                     // token is tested again because a stop can arrive after the
                                     // encode finished but before this callback runs, and a newer
                                     // estimate must not be overwritten.
                                     if (!*alive || token.stop_requested()) {
                                         return;
                                     }
                                     estimate_ = size;
                                     notify();
                                 });
                             });
}

ToolView::EstimateDisplay ToolView::estimateDisplay(std::optional<int64_t> estimate, bool hasFrames) {
    // A known estimate is shown even without frames. A size exactly at the limit does not warn.
    if (estimate) {
        return {estimateText(*estimate), false, *estimate > sizeWarningLimit};
    }
    if (!hasFrames) {
        return {};
    }
    return {std::string(estimatingText), true, false};
}

std::string ToolView::estimateText(int64_t bytes) {
    return "About " + formatByteCount(bytes);
}
