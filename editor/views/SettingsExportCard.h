// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/ToolView.h"
#include "editor/views/SettingsCard.h"

class NumberEditor;
class OrviCard;
class SettingsDragChip;
class OrviButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QAction;
class QPushButton;
class QSlider;

// "Export": presets, quality, dithering, the smaller-file encoding and lossy compression on the card; the
// size estimate, "Fit Under…" a size limit and the limit set, "Save As…" and "Copy GIF", and after an
// export the file to drag out on pinned(), a card of their own that the inspector keeps in view below its
// scrolling column. Whatever the estimate shows, nothing on pinned() moves: the estimate lines keep their
// height, the warning's included.
class SettingsExportCard final : public SettingsCard {
public:
    explicit SettingsExportCard(ToolView& tool, QWidget* parent = nullptr);

    // The export area; owned by the card until placed elsewhere.
    OrviCard* pinned() const noexcept { return pinned_; }
    // The estimate and the warning below it, at a fixed height.
    QWidget* estimateLines() const noexcept { return estimateLines_; }

    static constexpr const char* smallerHintText =
        "Reuses unchanged pixels; every decoder shows the same frames.";

    void refresh() override;

    // Between the estimate and the warning.
    static constexpr int estimateSpacing = 2;

    // The limits "Fit Under…" offers before its custom entry, in megabytes.
    static constexpr int limitChoices[] = {5, 8, 10, 25};

    // The caption under the lossy slider: "Off" at 0, else "Lossy N".
    static QString lossyLine(int64_t lossy);

    // Shows `display` in the estimate lines, always in the body font: the waiting text muted; "About …"
    // muted, or orange with the warning line below when above the limit; nothing when empty.
    void showEstimate(const ToolView::EstimateDisplay& display);

    QPushButton* presetsMenu() const noexcept { return presets_; }
    QComboBox* quality() const noexcept { return quality_; }
    QCheckBox* dither() const noexcept { return dither_; }
    QCheckBox* smaller() const noexcept { return smaller_; }
    QSlider* lossy() const noexcept { return lossy_; }
    QLabel* lossyText() const noexcept { return lossyText_; }
    QLabel* estimate() const noexcept { return estimate_; }
    QLabel* warning() const noexcept { return warning_; }
    // "Fit Under…": the limits, "Custom…" (which shows customLimit()) and "Clear Limit".
    QPushButton* fitMenu() const noexcept { return fitMenu_; }
    QAction* clearLimitEntry() const noexcept { return clearLimit_; }
    // Shown after "Custom…" until a limit is committed: a limit in megabytes.
    NumberEditor* customLimit() const noexcept { return customLimit_; }
    // "Limit 10 MB" while a limit is set.
    QLabel* limitLine() const noexcept { return limitLine_; }
    OrviButton* save() const noexcept { return save_; }
    OrviButton* copy() const noexcept { return copy_; }
    // Shown only while there is an output: its file name, and the chip to drag it out.
    QWidget* dragGroup() const noexcept { return dragGroup_; }
    QLabel* fileName() const noexcept { return fileName_; }
    SettingsDragChip* chip() const noexcept { return chip_; }

private:
    OrviCard* pinned_;
    QWidget* estimateLines_;
    QPushButton* presets_;
    QComboBox* quality_;
    QCheckBox* dither_;
    QCheckBox* smaller_;
    QLabel* smallerHint_;
    QSlider* lossy_;
    QLabel* lossyText_;
    QLabel* estimate_;
    QLabel* warning_;
    QPushButton* fitMenu_;
    QAction* clearLimit_;
    NumberEditor* customLimit_;
    QLabel* limitLine_;
    OrviButton* save_;
    OrviButton* copy_;
    QWidget* dragGroup_;
    QLabel* fileName_;
    SettingsDragChip* chip_;
};
