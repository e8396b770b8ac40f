// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/views/SettingsCard.h"

#include <string_view>

class NumberEditor;
class OrviButton;
class QComboBox;
class QPushButton;

// "Selected frames": fit, scale and offset of the selected frames, alignment on the canvas and
// "Apply to All Frames". The whole card is disabled while nothing is selected.
class SettingsFramesCard final : public SettingsCard {
public:
    explicit SettingsFramesCard(ToolView& tool, QWidget* parent = nullptr);

    void refresh() override;

    // Entry 0 is "Mixed", then the fit modes.
    QComboBox* fit() const noexcept { return fit_; }
    NumberEditor* scale() const noexcept { return scale_; }
    NumberEditor* x() const noexcept { return x_; }
    NumberEditor* y() const noexcept { return y_; }
    QPushButton* alignMenu() const noexcept { return align_; }
    OrviButton* applyToAll() const noexcept { return applyToAll_; }

private:
    QComboBox* fit_;
    NumberEditor* scale_;
    NumberEditor* x_;
    NumberEditor* y_;
    QPushButton* align_;
    OrviButton* applyToAll_;
};

// An editor for the frame property `label` (one of frameFields): it shows the value every selected frame
// shares, "Mixed" when they differ, and commits through the editor's field command.
NumberEditor* frameFieldEditor(ToolView& tool, std::string_view label, QWidget* parent);

// Shows in `editor` the value of its frame property shared by the selection.
void refreshFrameField(const ToolView& tool, std::string_view label, NumberEditor* editor);
