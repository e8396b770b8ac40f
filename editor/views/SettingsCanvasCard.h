// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/views/SettingsCard.h"

class SettingsColorWell;
class NumberEditor;
class OrviButton;
class QAction;
class QCheckBox;
class QComboBox;
class QPushButton;

// "Canvas": the sizing mode, width and height, the aspect lock, width and ratio presets, transparency,
// the background colour and "Fit All to Canvas".
class SettingsCanvasCard final : public SettingsCard {
public:
    explicit SettingsCanvasCard(ToolView& tool, QWidget* parent = nullptr);

    void refresh() override;

    QComboBox* sizing() const noexcept { return sizing_; }
    NumberEditor* width() const noexcept { return width_; }
    NumberEditor* height() const noexcept { return height_; }
    QCheckBox* lock() const noexcept { return lock_; }
    QPushButton* widthMenu() const noexcept { return widthMenu_; }
    QPushButton* ratioMenu() const noexcept { return ratioMenu_; }
    QCheckBox* transparent() const noexcept { return transparent_; }
    // The "Background" row, shown only while the canvas is opaque, and its well.
    QWidget* backgroundRow() const noexcept { return backgroundRow_; }
    SettingsColorWell* well() const noexcept { return well_; }
    OrviButton* fitAll() const noexcept { return fitAll_; }

private:
    QComboBox* sizing_;
    NumberEditor* width_;
    NumberEditor* height_;
    QCheckBox* lock_;
    QPushButton* widthMenu_;
    QPushButton* ratioMenu_;
    QAction* original_;  // needs frames
    QCheckBox* transparent_;
    QWidget* backgroundRow_;
    SettingsColorWell* well_;
    OrviButton* fitAll_;
};
