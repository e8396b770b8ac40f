// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "editor/CanvasSizing.h"
#include "editor/FitUnder.h"
#include "editor/SRGBColor.h"
#include "media/GIFFrame.h"
#include "media/GIFOptions.h"
#include "core/Uuid.h"

// The document as undo and redo put it back. Frames share their previews, so a copy costs little more
// than the list itself.
struct DocumentState {
    std::vector<GIFFrame> frames;
    GIFOptions options;
    CanvasSizing sizing = CanvasSizing::first;
    bool locked = true;
    double ratio = 16.0 / 9.0;
    SRGBColor background;
    // Put back with the document so that an undone deletion comes back selected; not compared.
    std::set<Uuid> selection;
    std::optional<Uuid> anchor;
    // Put back only by the step of a fit, which is what sets them.
    std::optional<int64_t> limit;
    std::optional<FitUnder::Outcome> lastFit;
};

// Whether the two states hold the same frames (every field, the preview by identity), options and canvas
// settings. Selection, limit and fit are not compared. NaN differs from everything.
bool sameDocument(const DocumentState& a, const DocumentState& b);

// The undo and redo stacks: each step is named after its command and holds the state on its far side.
class EditHistory {
public:
    // Older steps than this many are forgotten.
    static constexpr size_t capacity = 100;

    struct Step {
        std::string name;  // "Delete", "Apply to All Frames", "Move"
        DocumentState state;
        bool restoresLimit = false;  // a fit's step: the limit and the last fit go back with it
    };

    // Records a change whose earlier state is `step.state`: the redo stack is forgotten and the oldest
    // step goes beyond capacity.
    void record(Step step);
    // Takes the newest undo step and keeps `current` under its name for redo; nothing when empty.
    std::optional<Step> undo(DocumentState current);
    // Takes the newest redo step and keeps `current` under its name for undo; nothing when empty.
    std::optional<Step> redo(DocumentState current);

    // The name of the step undo() or redo() would take; nullptr when there is none.
    const std::string* undoName() const noexcept;
    const std::string* redoName() const noexcept;
    size_t undoCount() const noexcept { return undo_.size(); }
    size_t redoCount() const noexcept { return redo_.size(); }

private:
    static void push(std::deque<Step>& stack, Step step);

    std::deque<Step> undo_;  // newest at the back
    std::deque<Step> redo_;
};
