// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/ToolView.h"

#include "editor/CanvasPictures.h"
#include "editor/Presets.h"
#include "platform/Timers.h"
#include "core/FileHelpers.h"
#include "core/Workbench.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

// Carries out the editor's basic commands: selecting, deleting, copying and reordering frames,
// sizing the canvas and setting the export options. An edit opens a Step before it touches the
// document, so that undo has the earlier state, then changes frames_ or options_, usually calls
// renew() to drop what was derived from the old state, and ends with notify(). Selection, playback
// and the import rate take no step. renew(), halt() and resize() do not notify, so a command can
// combine them and have observers redraw once.
const std::vector<std::string>& ToolView::types() {
    return acceptedExtensions();
}

ToolView::ToolView(Workbench& workbench, EditorServices services)
    : workbench_(workbench),
      services_(services),
      alive_(std::make_shared<bool>(true)),
      canvasPictures_(
          std::make_unique<CanvasPictures>(*this, services.media, services.dispatcher, services.background)) {
    // A job's start and end move the estimate's key as much as an edit does.
    workbenchSubscription_ = workbench_.observers().subscribe([this] { followEstimateKey(); });
}

// The shared flag is cleared first: a late callback holding its own reference to it can still read
// it after the members are gone.
ToolView::~ToolView() {
    *alive_ = false;
    workbenchSubscription_.reset();
    stopRunningEstimate();
    player_.reset();
    firedStep_.reset();
}

std::vector<GIFFrame> ToolView::chosen() const {
    std::vector<GIFFrame> result;
    for (const GIFFrame& frame : frames_) {
        if (selection_.contains(frame.id)) {
            result.push_back(frame);
        }
    }
    return result;
}

// A preview id that is no longer in the list falls through to the selection instead of giving
// nullptr.
const GIFFrame* ToolView::displayed() const {
    if (preview_) {
        for (const GIFFrame& frame : frames_) {
            if (frame.id == *preview_) {
                return &frame;
            }
        }
    }
    for (const GIFFrame& frame : frames_) {
        if (selection_.contains(frame.id)) {
            return &frame;
        }
    }
    return frames_.empty() ? nullptr : &frames_.front();
}

void ToolView::select(const Uuid& id, bool shift, bool command) {
    halt();
    auto indexOf = [this](const Uuid& wanted) -> std::optional<size_t> {
        auto found = std::find_if(frames_.begin(), frames_.end(),
                                  [&](const GIFFrame& frame) { return frame.id == wanted; });
        if (found == frames_.end()) {
            return std::nullopt;
        }
        return static_cast<size_t>(found - frames_.begin());
    };

    // When the anchor or the clicked frame is not in the list, a Shift-click falls through and
    // acts as a plain or Command click, which sets a new anchor.
    if (shift && anchor_) {
        auto a = indexOf(*anchor_);
        auto b = indexOf(id);
        if (a && b) {
            std::set<Uuid> range = command ? selection_ : std::set<Uuid>{};
            for (size_t i = std::min(*a, *b); i <= std::max(*a, *b); ++i) {
                range.insert(frames_[i].id);
            }
            // The anchor stays put, so a further Shift-click measures from the same frame: with
            // the anchor at index 2, clicking 5 selects 2 to 5, and clicking 3 next selects 2 to
            // 3.
            selection_ = std::move(range);
            notify();
            return;
        }
    }
    if (command) {
        if (!selection_.erase(id)) {
            selection_.insert(id);
        }
    } else {
        selection_ = {id};
    }
    anchor_ = id;
    notify();
}

void ToolView::remove() {
    const Step step(*this, "Delete");
    halt();
    std::erase_if(frames_, [this](const GIFFrame& frame) { return selection_.contains(frame.id); });
    selection_.clear();
    resize();
    renew();
    notify();
}

// Needs no resize(): each copy follows its original and has the same size, so the frame that sets
// the canvas size stays the same in every sizing mode.
void ToolView::duplicate() {
    const Step step(*this, "Duplicate");
    halt();
    std::vector<GIFFrame> list;
    std::set<Uuid> copies;
    list.reserve(frames_.size() + selection_.size());
    for (const GIFFrame& frame : frames_) {
        list.push_back(frame);
        if (selection_.contains(frame.id)) {
            GIFFrame copy = frame;
            copy.id = Uuid::make();
            copies.insert(copy.id);
            list.push_back(std::move(copy));
        }
    }
    frames_ = std::move(list);
    selection_ = std::move(copies);
    renew();
    notify();
}

void ToolView::beginDrag(const Uuid& id) {
    dragged_ = id;
    notify();
}

bool ToolView::reorder(const Uuid& target) {
    const Step step(*this, "Reorder");
    // Taken out before the checks below, so a refused drop forgets the dragged frame too.
    const std::optional<Uuid> source = std::exchange(dragged_, std::nullopt);
    auto indexOf = [this](const Uuid& wanted) {
        return std::find_if(frames_.begin(), frames_.end(),
                            [&](const GIFFrame& frame) { return frame.id == wanted; }) -
               frames_.begin();
    };
    const auto count = static_cast<std::ptrdiff_t>(frames_.size());
    const std::ptrdiff_t i = source ? indexOf(*source) : count;
    const std::ptrdiff_t j = indexOf(target);
    if (!source || *source == target || i == count || j == count) {
        notify();
        return false;
    }
    GIFFrame moved = std::move(frames_[static_cast<size_t>(i)]);
    // j was found before the erase and is used unadjusted, so the frame ends at the target's old
    // index. In A B C D, dropping A on C gives B C A D, while dropping D on B gives A D B C. The
    // index stays valid, since j is at most count - 1, the length after the erase.
    frames_.erase(frames_.begin() + i);
    frames_.insert(frames_.begin() + j, std::move(moved));
    resize();
    renew();
    notify();
    return true;
}

void ToolView::nudge(const Uuid& id, int64_t offset) {
    auto found =
        std::find_if(frames_.begin(), frames_.end(), [&](const GIFFrame& frame) { return frame.id == id; });
    if (found == frames_.end()) {
        return;
    }
    const auto i = static_cast<int64_t>(found - frames_.begin());
    const auto count = static_cast<int64_t>(frames_.size());
    // Compared without forming i + offset, which could overflow.
    if (offset < -i || offset >= count - i) {
        return;
    }
    const Step step(*this, offset == -1 ? "Move Up" : offset == 1 ? "Move Down" : "Reorder");
    std::swap(frames_[static_cast<size_t>(i)], frames_[static_cast<size_t>(i + offset)]);
    resize();
    renew();
    notify();
}

void ToolView::changed() {
    renew();
    notify();
}

void ToolView::stop() {
    halt();
    notify();
}

void ToolView::autoSize() {
    const Step step(*this, "Canvas Size");
    resize();
    notify();
}

// The new revision changes the estimate's key, which makes the next notify() restart a followed
// estimate.
void ToolView::renew() {
    estimate_.reset();
    revision_ = Uuid::make();
    output_.reset();
}

void ToolView::halt() {
    player_.reset();
    preview_.reset();
}

// Expects frames_ to be in its final order, because the first frame is the reference unless a
// larger or smaller one is wanted.
void ToolView::resize() {
    if (sizing_ == CanvasSizing::manual || frames_.empty()) {
        return;
    }
    auto area = [](const GIFFrame& frame) { return frame.size.width * frame.size.height; };
    const GIFFrame* reference = &frames_.front();
    for (const GIFFrame& frame : frames_) {
        // Only a strictly larger (or smaller) area replaces the pick: the earliest wins ties.
        if ((sizing_ == CanvasSizing::largest && area(frame) > area(*reference)) ||
            (sizing_ == CanvasSizing::smallest && area(frame) < area(*reference))) {
            reference = &frame;
        }
    }
    const double w = reference->size.width;
    const double h = reference->size.height;
    // Also true for NaN sides; the previous canvas and ratio then stay.
    if (!(w > 0 && h > 0)) {
        return;
    }
    // Capped at 1, so small frames are not enlarged. With a 4096 limit, a 6000 × 3000 frame is
    // scaled by about 0.683 to 4096 × 2048.
    const double g = std::min(1.0, static_cast<double>(maximumCanvasSide) / std::max(w, h));
    options_.width = canvasDimension(w * g);
    options_.height = canvasDimension(h * g);
    // Taken from the final whole-number sides, not from w / h, so that the ratio matches the
    // canvas actually set.
    ratio_ = static_cast<double>(options_.width) / static_cast<double>(options_.height);
}

// The order matters: the step is recorded and the estimate's key followed first, so observers
// redraw with the current undo state and estimate.
void ToolView::notify() {
    recordOpenStep();
    followEstimateKey();
    observers_.notify();
}

void ToolView::setSizing(CanvasSizing sizing) {
    if (sizing == sizing_) {
        return;
    }
    const Step step(*this, "Canvas Size");
    sizing_ = sizing;
    resize();
    renew();
    notify();
}

// Takes the ratio from the current canvas, so locking keeps the shape on screen. No renew(),
// because the canvas and the encoding options stay as they were.
void ToolView::setLocked(bool locked) {
    if (locked == locked_) {
        return;
    }
    const Step step(*this, "Lock Aspect Ratio");
    locked_ = locked;
    ratio_ = static_cast<double>(options_.width) / static_cast<double>(options_.height);
    notify();
}

void ToolView::setTransparent(bool transparent) {
    const Step step(*this, "Transparent Background");
    options_.transparent = transparent;
    renew();
    notify();
}

void ToolView::setBackground(const SRGBColor& colour) {
    if (colour == background_) {
        return;
    }
    const Step step(*this, "Background");
    background_ = colour;
    // background_ keeps the chosen colour even when it cannot be converted; only the encoder's
    // colour stays at its previous value.
    if (auto rgb = toRGB(colour)) {
        options_.background = *rgb;
    }
    renew();
    notify();
}

void ToolView::setSpeed(double speed) {
    // std::clamp would pass NaN through, since its comparisons with NaN are false.
    if (std::isnan(speed)) {
        return;
    }
    const Step step(*this, "Speed");
    options_.speed = std::clamp(speed, minimumSpeed, maximumSpeed);
    renew();
    notify();
}

void ToolView::setLoop(GIFLoop loop) {
    const Step step(*this, "Loop");
    options_.loop = loop;
    renew();
    notify();
}

void ToolView::setCount(int64_t count) {
    const Step step(*this, "Repeats");
    options_.count = std::clamp(count, minimumRepeats, maximumRepeats);
    renew();
    notify();
}

void ToolView::setQuality(GIFQuality quality) {
    const Step step(*this, "Quality");
    options_.quality = quality;
    renew();
    notify();
}

void ToolView::setDither(bool dither) {
    const Step step(*this, "Dither Colours");
    options_.dither = dither;
    renew();
    notify();
}

void ToolView::setSmaller(bool smaller) {
    const Step step(*this, "Smaller File");
    options_.smaller = smaller;
    renew();
    notify();
}

void ToolView::setLossy(int64_t lossy) {
    const Step step(*this, "Lossy");
    options_.lossy = std::clamp<int64_t>(lossy, 0, maximumLossy);
    renew();
    notify();
}

void ToolView::setFps(int64_t fps) {
    // The rate is also the timescale of the frames' media times, a 32-bit field.
    if (fps < 1 || fps > std::numeric_limits<int32_t>::max()) {
        return;
    }
    // Applies to later imports only, so there is no step and no new revision, and the current
    // estimate stays valid.
    fps_ = fps;
    notify();
}

void ToolView::commitRepeats(double value) {
    const Step step(*this, "Repeats");
    const double lower = static_cast<double>(minimumRepeats);
    // Clamped before the cast, because converting a double beyond the integer's range is
    // undefined. 2.9 gives 2, and 1e300 gives 99.
    const double c =
        std::isnan(value) ? lower : std::clamp(value, lower, static_cast<double>(maximumRepeats));
    options_.count = static_cast<int64_t>(c);
    renew();
    notify();
}

void ToolView::applyPreset(std::string_view preset) {
    const Step step(*this, "Preset");
    const ExportPreset& chosenPreset = exportPreset(preset);
    // The step setWidth opens joins the one above, so a single undo takes back width, speed and
    // quality together.
    setWidth(chosenPreset.width);
    // Written without setSpeed's clamp: the table's speeds, 1.0 to 1.25, lie within the slider's
    // range, and a new entry must too.
    options_.speed = chosenPreset.speed;
    options_.quality = chosenPreset.quality;
    renew();
    notify();
}
