// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/EditHistory.h"

#include <algorithm>
#include <utility>

namespace {

// Compares document states and moves them between two capped stacks. Undo and redo mirror each
// other: each hands out the newest state of its stack and files the caller's current one on the
// other under the same name. The document itself is not touched here, so the caller has to put the
// returned state in place.
bool sameFrame(const GIFFrame& a, const GIFFrame& b) {
    return a.id == b.id && a.url == b.url && a.time == b.time && a.size == b.size &&
           a.thumbnail == b.thumbnail && a.fit == b.fit && a.scale == b.scale && a.x == b.x && a.y == b.y &&
           a.duration == b.duration;
}

bool sameOptions(const GIFOptions& a, const GIFOptions& b) {
    return a.width == b.width && a.height == b.height && a.transparent == b.transparent &&
           a.background == b.background && a.speed == b.speed && a.loop == b.loop && a.count == b.count &&
           a.quality == b.quality && a.dither == b.dither && a.smaller == b.smaller && a.lossy == b.lossy;
}

}  // namespace

bool sameDocument(const DocumentState& a, const DocumentState& b) {
    // With both ends given, std::equal is false for lists of different lengths instead of reading
    // past the shorter.
    return std::equal(a.frames.begin(), a.frames.end(), b.frames.begin(), b.frames.end(), sameFrame) &&
           sameOptions(a.options, b.options) && a.sizing == b.sizing && a.locked == b.locked &&
           a.ratio == b.ratio && a.background == b.background;
}

void EditHistory::push(std::deque<Step>& stack, Step step) {
    stack.push_back(std::move(step));
    while (stack.size() > capacity) {
        stack.pop_front();
    }
}

void EditHistory::record(Step step) {
    // The redo states followed from the document before this change, so they no longer apply.
    redo_.clear();
    push(undo_, std::move(step));
}

std::optional<EditHistory::Step> EditHistory::undo(DocumentState current) {
    if (undo_.empty()) {
        return std::nullopt;
    }
    Step step = std::move(undo_.back());
    undo_.pop_back();
    // The name is copied, not moved, because the step is still returned with it.
    push(redo_, Step{step.name, std::move(current), step.restoresLimit});
    return step;
}

std::optional<EditHistory::Step> EditHistory::redo(DocumentState current) {
    if (redo_.empty()) {
        return std::nullopt;
    }
    Step step = std::move(redo_.back());
    redo_.pop_back();
    push(undo_, Step{step.name, std::move(current), step.restoresLimit});
    return step;
}

const std::string* EditHistory::undoName() const noexcept {
    // Points into the stack, so it is valid only until that step is taken or dropped.
    return undo_.empty() ? nullptr : &undo_.back().name;
}

const std::string* EditHistory::redoName() const noexcept {
    return redo_.empty() ? nullptr : &redo_.back().name;
}
