// SPDX-License-Identifier: GPL-3.0-or-later
// Canvas size, frame layout and the canvas gestures.

#include "editor/ToolView.h"

#include "editor/Presets.h"
#include "media/GIFMedia.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// `value` clamped into lower...upper; not a number gives lower.
double clampOrLower(double value, double lower, double upper) {
    // Every comparison with NaN is false, so std::clamp would hand it straight through; it has to
    // be caught first.
    return std::isnan(value) ? lower : std::clamp(value, lower, upper);
}

// A drag event the canvas could not have produced (no displayed size, broken arithmetic) is dropped
// rather than turned into infinite or NaN positions.
bool usableDrag(double tx, double ty, double viewScale) {
    // Both gestures divide by `viewScale`, so zero must be refused as well as infinity.
    return std::isfinite(tx) && std::isfinite(ty) && std::isfinite(viewScale) && viewScale > 0;
}

}  // namespace

// With the lock on, height follows as width / ratio_: a width of 300 at ratio 1.5 asks for 200. It
// is worked out from the stored width, not the raw value, so the two sides agree.
void ToolView::setWidth(double value) {
    if (!std::isfinite(value)) {
        return;
    }
    // Has to precede the first change, because its constructor copies the document as the state
    // undo puts back. Coming after the early return, it leaves no step for a refused value.
    const Step step(*this, "Width");
    sizing_ = CanvasSizing::manual;
    options_.width = canvasDimension(value);
    if (locked_) {
        options_.height = canvasDimension(static_cast<double>(options_.width) / ratio_);
    }
    renew();
    notify();
}

void ToolView::setHeight(double value) {
    if (!std::isfinite(value)) {
        return;
    }
    const Step step(*this, "Height");
    sizing_ = CanvasSizing::manual;
    options_.height = canvasDimension(value);
    if (locked_) {
        options_.width = canvasDimension(static_cast<double>(options_.height) * ratio_);
    }
    renew();
    notify();
}

void ToolView::setRatio(double value) {
    const Step step(*this, "Aspect Ratio");
    const bool wasLocked = locked_;
    ratio_ = value;
    locked_ = true;
    sizing_ = CanvasSizing::manual;
    options_.height = canvasDimension(static_cast<double>(options_.width) / value);
    renew();
    // Turning the lock on is a lock change like any other: the kept ratio is the rounded size's.
    if (!wasLocked) {
        // With width 100 and `value` 3 the height comes from 33.3; at a height of 33 the kept
        // ratio is 100/33, about 3.03. If the lock was already on, the 3 stays as given.
        ratio_ = static_cast<double>(options_.width) / static_cast<double>(options_.height);
    }
    notify();
}

// The first frame in order decides, whatever is selected.
std::optional<double> ToolView::originalRatio() const {
    if (frames_.empty()) {
        return std::nullopt;
    }
    return frames_.front().size.width / frames_.front().size.height;
}

void ToolView::chooseRatio(std::string_view label) {
    for (const RatioPreset& preset : ratioPresets) {
        if (preset.label != label) {
            continue;
        }
        // A preset without a ratio of its own takes the first frame's; with no frames either,
        // nothing changes and no step is made.
        if (auto value = preset.ratio ? preset.ratio : originalRatio()) {
            setRatio(*value);
        }
        return;
    }
}

void ToolView::fitAll() {
    const Step step(*this, "Fit All to Canvas");
    for (GIFFrame& frame : frames_) {
        frame.fit = GIFFit::fit;
        frame.scale = 100;
        frame.x = 0;
        frame.y = 0;
    }
    renew();
    notify();
}

// The model is the first selected frame in frame order, not the one selected first. With nothing
// selected the call returns before a step is opened.
void ToolView::applyToAll() {
    auto source = std::find_if(frames_.begin(), frames_.end(),
                               [this](const GIFFrame& frame) { return selection_.contains(frame.id); });
    if (source == frames_.end()) {
        return;
    }
    const Step step(*this, "Apply to All Frames");
    const GIFFrame model = *source;
    for (GIFFrame& frame : frames_) {
        frame.fit = model.fit;
        frame.scale = model.scale;
        frame.x = model.x;
        frame.y = model.y;
        frame.duration = model.duration;
    }
    renew();
    notify();
}

// Runs `body` on each selected frame inside one step. Called within another step, it joins that
// one and `stepName` is not used, since only the outermost Step stores a name.
void ToolView::modify(const std::function<void(GIFFrame&)>& body, std::string_view stepName) {
    const Step step(*this, stepName);
    for (GIFFrame& frame : frames_) {
        if (selection_.contains(frame.id)) {
            body(frame);
        }
    }
    renew();
    notify();
}

void ToolView::chooseFit(std::optional<GIFFit> fit) {
    if (!fit) {
        return;
    }
    modify([fit = *fit](GIFFrame& frame) { frame.fit = fit; }, "Fit");
}

// Offsets count from the centred position. On a canvas 400 wide, a frame placed 200 wide gets x =
// -100 for Left and 100 for Right. Only the placed size is read, so the old offset has no
// influence. An edge label leaves the other axis alone; any other label centres both.
void ToolView::align(std::string_view label) {
    const auto w = static_cast<double>(options_.width);
    const auto h = static_cast<double>(options_.height);
    modify(
        [label, w, h](GIFFrame& frame) {
            const RectF r = GIFMedia::placement(frame, w, h);
            if (label == "Left") {
                frame.x = (r.width - w) / 2;
            } else if (label == "Right") {
                frame.x = (w - r.width) / 2;
            } else if (label == "Top") {
                frame.y = (r.height - h) / 2;
            } else if (label == "Bottom") {
                frame.y = (h - r.height) / 2;
            } else {
                frame.x = 0;
                frame.y = 0;
            }
        },
        "Align");
}

void ToolView::field(std::string_view label, double GIFFrame::*member, double lower, double upper,
                     double value) {
    // Clamped once, before the step, so all selected frames receive the same value and an infinite
    // one lands on a bound.
    const double c = clampOrLower(value, lower, upper);
    // "Scale %" reads "Undo Scale".
    if (label.ends_with(" %")) {
        label.remove_suffix(2);
    }
    modify([member, c](GIFFrame& frame) { frame.*member = c; }, label);
}

// Remembers the selected frames as they were before the gesture. Repeated calls during a gesture
// return at once, so the first copies stay the reference.
void ToolView::snapshot(std::string_view stepName) {
    if (!originalValues_.empty()) {
        return;
    }
    // A change already opened by beginChange() keeps its name and its earlier state.
    if (!continuous_) {
        continuous_ = EditHistory::Step{std::string(stepName), document()};
    }
    for (const GIFFrame& frame : frames_) {
        if (selection_.contains(frame.id)) {
            originalValues_.emplace(frame.id, frame);
        }
    }
}

void ToolView::startGesture() {
    snapshot("Move");
    notify();
}

// Each call starts again from the remembered frame, so the transform must carry the total movement
// since the press. Drags reported as 10 and then 15 move a frame by 15, not 25.
void ToolView::applyGesture(const std::function<void(GIFFrame&)>& transform) {
    for (GIFFrame& frame : frames_) {
        auto original = originalValues_.find(frame.id);
        if (original == originalValues_.end()) {
            continue;
        }
        GIFFrame next = original->second;
        transform(next);
        frame = std::move(next);
    }
    notify();
}

void ToolView::endGesture() {
    // Cleared first: snapshot() takes a non-empty map as a gesture still running.
    originalValues_.clear();
    renew();
    if (continuous_) {
        // std::exchange empties continuous_ before the notification below, so observers already
        // find the gesture over. The comparison comes after renew() and so covers what that
        // changed.
        recordIfChanged(*std::exchange(continuous_, std::nullopt));
    }
    notify();
}

void ToolView::moveGesture(double tx, double ty, double viewScale) {
    if (!usableDrag(tx, ty, viewScale)) {
        return;
    }
    snapshot("Move");
    // From view points to canvas pixels: 30 points at a view scale of 0.5 are 60 pixels.
    const double dx = tx / viewScale;
    const double dy = ty / viewScale;
    applyGesture([dx, dy](GIFFrame& frame) {
        frame.x += dx;
        frame.y += dy;
    });
}

void ToolView::scaleGesture(const Uuid& frameId, int corner, double tx, double ty, double viewScale) {
    if (!usableDrag(tx, ty, viewScale) || corner < 0 || corner > 3) {
        return;
    }
    snapshot("Scale");
    auto handle = originalValues_.find(frameId);
    if (handle == originalValues_.end()) {
        return;
    }
    // Measured on the remembered frame, not the current one, so the factor does not compound from
    // event to event.
    const RectF r = GIFMedia::placement(handle->second, static_cast<double>(options_.width),
                                        static_cast<double>(options_.height));
    // The signs make a drag away from the frame count as growth at each corner.
    const double sx = (corner == 1 || corner == 3) ? 1 : -1;
    const double sy = (corner == 2 || corner == 3) ? 1 : -1;
    // Corner 3 of a 200 × 100 placement, dragged by 20 and 10 at view scale 1, gives 1 + 0.1 + 0.1
    // = 1.2. The lower bound of 1.0 keeps a tiny placement from dividing by almost nothing.
    const double factor =
        1 + sx * tx / (viewScale * std::max(r.width, 1.0)) + sy * ty / (viewScale * std::max(r.height, 1.0));
    // The factor applies to each frame's own scale. Dragging far inwards can make it negative; the
    // clamp then gives 1.
    applyGesture([factor](GIFFrame& frame) { frame.scale = clampOrLower(frame.scale * factor, 1, 1000); });
}
