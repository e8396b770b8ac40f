// SPDX-License-Identifier: GPL-3.0-or-later
// Undo and redo: the steps commands record and the states they put back.

#include "editor/ToolView.h"

#include "core/Workbench.h"

#include <utility>

ToolView::Step::Step(ToolView& tool, std::string_view stepName, bool restoresLimit) : tool_(tool) {
    if (tool_.depth_++ == 0) {
        tool_.open_ = EditHistory::Step{std::string(stepName), tool_.document(), restoresLimit};
        tool_.recorded_ = false;
    }
}

ToolView::Step::~Step() {
    if (--tool_.depth_ > 0) {
        return;
    }
    // Commands end by notifying, which records the step; one that did not is told about here.
    const bool late = tool_.recordOpenStep();
    tool_.open_.reset();
    if (late) {
        tool_.notify();
    }
}

bool ToolView::recordOpenStep() {
    // Inside a gesture or a slider's drag the whole change is one step, recorded when it ends.
    if (!open_ || recorded_ || continuous_ || !changedSince(*open_)) {
        return false;
    }
    history_.record(*open_);
    recorded_ = true;
    return true;
}

DocumentState ToolView::document() const {
    return DocumentState{frames_,     options_,   sizing_, locked_, ratio_,
                         background_, selection_, anchor_, limit_,  lastFit_};
}

bool ToolView::changedSince(const EditHistory::Step& step) const {
    const DocumentState now = document();
    return !sameDocument(step.state, now) || (step.restoresLimit && step.state.limit != now.limit);
}

void ToolView::recordIfChanged(EditHistory::Step step) {
    if (changedSince(step)) {
        history_.record(std::move(step));
    }
}

void ToolView::restore(const DocumentState& state, bool restoresLimit) {
    frames_ = state.frames;
    options_ = state.options;
    sizing_ = state.sizing;
    locked_ = state.locked;
    ratio_ = state.ratio;
    background_ = state.background;
    selection_.clear();
    for (const GIFFrame& frame : frames_) {
        if (state.selection.contains(frame.id)) {
            selection_.insert(frame.id);
        }
    }
    anchor_ = state.anchor;
    dragged_.reset();
    if (restoresLimit) {
        limit_ = state.limit;
        lastFit_ = state.lastFit;
    }
}

bool ToolView::canUndo() const noexcept {
    return history_.undoName() && idle();
}

bool ToolView::canRedo() const noexcept {
    return history_.redoName() && idle();
}

bool ToolView::idle() const noexcept {
    // A sheet, even a finished one, holds the window until it is dismissed.
    return !workbench_.busy() && !workbench_.sheet() && !continuous_;
}

std::string ToolView::undoTitle() const {
    const std::string* step = history_.undoName();
    return step ? "Undo " + *step : "Undo";
}

std::string ToolView::redoTitle() const {
    const std::string* step = history_.redoName();
    return step ? "Redo " + *step : "Redo";
}

void ToolView::undo() {
    travel(true);
}

void ToolView::redo() {
    travel(false);
}

void ToolView::travel(bool back) {
    if (!(back ? canUndo() : canRedo())) {
        return;
    }
    halt();
    std::optional<EditHistory::Step> step = back ? history_.undo(document()) : history_.redo(document());
    restore(step->state, step->restoresLimit);
    renew();
    notify();
}

void ToolView::beginChange(std::string_view stepName) {
    if (continuous_) {
        return;
    }
    continuous_ = EditHistory::Step{std::string(stepName), document()};
    notify();
}

void ToolView::endChange() {
    // A canvas gesture ends with endGesture() only.
    if (!continuous_ || !originalValues_.empty()) {
        return;
    }
    recordIfChanged(*std::exchange(continuous_, std::nullopt));
    notify();
}
