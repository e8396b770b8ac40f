// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/views/SettingsCanvasCard.h"

#include "editor/CanvasSizing.h"
#include "editor/Presets.h"
#include "editor/ToolView.h"
#include "editor/views/SettingsColorWell.h"
#include "editor/views/NumberEditor.h"
#include "style/OrviButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>

#include <algorithm>
#include <iterator>

// Builds the canvas controls from top to bottom and ties each to a setter or action of the tool.
// The picker and the two menus report an index, which is looked up in the same table that supplied
// their labels. In the other direction refresh() copies the tool's state into the controls. That
// does not run their callbacks, since these answer to user input only.
SettingsCanvasCard::SettingsCanvasCard(ToolView& tool, QWidget* parent)
    : SettingsCard(tool, QStringLiteral("Canvas"), parent) {
    QStringList sizings;
    for (CanvasSizing sizing : allCanvasSizings) {
        // One label per table entry, in table order: choosing the third row reports index 2, which
        // at(2) turns back into the third sizing.
        sizings << QString::fromUtf8(label(sizing));
    }
    // The callbacks write `this->tool()` because the constructor's parameter `tool` hides the
    // member function of that name.
    sizing_ = addPicker(QStringLiteral("Size"), sizings, [this](int index) {
        this->tool().setSizing(allCanvasSizings.at(static_cast<size_t>(index)));
    });

    width_ = new NumberEditor(
        QStringLiteral("Width"), [this](double v) { this->tool().setWidth(v); }, this);
    height_ = new NumberEditor(
        QStringLiteral("Height"), [this](double v) { this->tool().setHeight(v); }, this);
    addGroup({width_, height_});

    lock_ = addToggle(QStringLiteral("Lock aspect ratio"), [this](bool on) { this->tool().setLocked(on); });

    QStringList widths;
    for (int64_t width : widthPresets) {
        widths << QString::fromStdString(widthPresetLabel(width));
    }
    widthMenu_ = menuButton(QStringLiteral("Width"), widths, [this](int index) {
        this->tool().setWidth(static_cast<double>(widthPresets.at(static_cast<size_t>(index))));
    });
    QStringList ratios;
    for (const RatioPreset& ratio : ratioPresets) {
        ratios << QString::fromUtf8(ratio.label);
    }
    ratioMenu_ = menuButton(QStringLiteral("Ratio"), ratios, [this](int index) {
        this->tool().chooseRatio(ratioPresets.at(static_cast<size_t>(index)).label);
    });
    // Taken by position, so the first entry of ratioPresets must stay the one that needs frames;
    // refresh() disables this action alone and leaves the other ratios usable.
    original_ = ratioMenu_->menu()->actions().front();
    addGroup({widthMenu_, ratioMenu_});

    transparent_ = addToggle(QStringLiteral("Transparent background"),
                             [this](bool on) { this->tool().setTransparent(on); });

    well_ =
        new SettingsColorWell([this](const SRGBColor& colour) { this->tool().setBackground(colour); }, this);
    backgroundRow_ = addLabelled(QStringLiteral("Background"), well_, true);

    fitAll_ = actionButton(QStringLiteral("Fit All to Canvas"), false, [this] { this->tool().fitAll(); });
    addRow(fitAll_, true);

    // Runs once every control exists, since refresh() touches nearly all of them.
    refresh();
}

void SettingsCanvasCard::refresh() {
    const ToolView& t = tool();
    const GIFOptions& options = t.options();
    const auto sizing = std::find(allCanvasSizings.begin(), allCanvasSizings.end(), t.sizing());
    inspector::setIndex(sizing_, static_cast<int>(std::distance(allCanvasSizings.begin(), sizing)));
    // Safe to repeat while the user types: the field keeps edited text as long as it has the
    // focus.
    width_->setValue(static_cast<double>(options.width));
    height_->setValue(static_cast<double>(options.height));
    lock_->setChecked(t.locked());
    original_->setEnabled(t.hasFrames());
    transparent_->setChecked(options.transparent);
    backgroundRow_->setVisible(!options.transparent);
    // Set even while the row is hidden, so the well already has the current colour when the row
    // appears again.
    well_->setColour(t.background());
    fitAll_->setEnabled(t.hasFrames());
}
