// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/views/SettingsCard.h"

class NumberEditor;
class QComboBox;
class QSpinBox;

// "Loop": how often the animation plays, and for fixed repeats how many.
class SettingsLoopCard final : public SettingsCard {
public:
    explicit SettingsLoopCard(ToolView& tool, QWidget* parent = nullptr);

    void refresh() override;

    // Entries "Play once", "Fixed repeats", "Infinite".
    QComboBox* playback() const noexcept { return playback_; }
    // The repeats rows, shown only for fixed repeats.
    QWidget* stepperRow() const noexcept { return stepperRow_; }
    QSpinBox* stepper() const noexcept { return stepper_; }
    NumberEditor* repeats() const noexcept { return repeats_; }

private:
    QComboBox* playback_;
    QWidget* stepperRow_;
    QSpinBox* stepper_;
    NumberEditor* repeats_;
};
