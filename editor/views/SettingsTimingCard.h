// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/views/SettingsCard.h"

class NumberEditor;
class QComboBox;
class QLabel;
class QSlider;

// "Timing": the selected frames' duration, the frame rate of the next video import and the speed.
class SettingsTimingCard final : public SettingsCard {
public:
    // The speed slider moves in steps of 1 / stepsPerUnit.
    static constexpr int stepsPerUnit = 20;

    explicit SettingsTimingCard(ToolView& tool, QWidget* parent = nullptr);

    void refresh() override;

    NumberEditor* seconds() const noexcept { return seconds_; }
    QComboBox* fps() const noexcept { return fps_; }
    QSlider* speed() const noexcept { return speed_; }
    QLabel* speedText() const noexcept { return speedText_; }

    // The slider's accessibility value, "%.2f×" ("1.25×"), and the line below it, "%.2f× speed".
    static QString speedValue(double speed);
    static QString speedLine(double speed);

private:
    NumberEditor* seconds_;
    QComboBox* fps_;
    QSlider* speed_;
    QLabel* speedText_;
};
