// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/views/SettingsLoopCard.h"

#include "editor/Presets.h"
#include "editor/ToolView.h"
#include "editor/views/NumberEditor.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>

#include <array>
#include <string_view>

namespace {

// The playback entries in menu order, with the loop each stands for.
struct PlaybackEntry {
    std::string_view label;
    GIFLoop loop;
};
// The position in this table is the picker's index in both directions: the callback reads the loop
// at the chosen index, and refresh() looks for the entry whose loop is set. Reordering the rows
// therefore needs no other change.
constexpr std::array<PlaybackEntry, 3> playbackEntries{{
    {"Play once", GIFLoop::none},
    {"Fixed repeats", GIFLoop::count},
    {"Infinite", GIFLoop::infinite},
}};

}  // namespace

// The spin box and the "Repeats" field both show options.count but report through different
// commands, setCount() and commitRepeats(). The closing refresh() sets their first values and
// hides both unless the loop is a fixed count.
SettingsLoopCard::SettingsLoopCard(ToolView& tool, QWidget* parent)
    : SettingsCard(tool, QStringLiteral("Loop"), parent) {
    QStringList entries;
    for (const PlaybackEntry& entry : playbackEntries) {
        entries << QString::fromUtf8(entry.label);
    }
    playback_ = addPicker(QStringLiteral("Playback"), entries, [this](int index) {
        this->tool().setLoop(playbackEntries.at(static_cast<size_t>(index)).loop);
    });

    stepperRow_ = new QWidget(this);
    auto* row = new QHBoxLayout(stepperRow_);
    row->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(QStringLiteral("Additional repeats"), stepperRow_);
    stepper_ = new QSpinBox(stepperRow_);
    stepper_->setRange(static_cast<int>(minimumRepeats), static_cast<int>(maximumRepeats));
    stepper_->setSingleStep(1);
    // Typing 25 reports one change to 25 when the entry is finished, instead of a 2 and then a 25.
    stepper_->setKeyboardTracking(false);
    stepper_->setAccessibleName(QStringLiteral("Additional repeats"));
    caption->setBuddy(stepper_);
    connect(stepper_, &QSpinBox::valueChanged, this, [this](int count) { this->tool().setCount(count); });
    row->addWidget(caption, 1, Qt::AlignVCenter);
    row->addWidget(stepper_, 0, Qt::AlignVCenter);
    addRow(stepperRow_);

    repeats_ = new NumberEditor(
        QStringLiteral("Repeats (1–99)"), [this](double v) { this->tool().commitRepeats(v); }, this);
    addRow(repeats_);

    refresh();
}

void SettingsLoopCard::refresh() {
    const GIFOptions& options = tool().options();
    for (size_t i = 0; i < playbackEntries.size(); ++i) {
        if (playbackEntries[i].loop == options.loop) {
            inspector::setIndex(playback_, static_cast<int>(i));
        }
    }

    const bool repeating = options.loop == GIFLoop::count;
    if (stepper_->value() != options.count) {
        // A count that comes from the editor must not go back to it as a setCount() call.
        const QSignalBlocker quiet(stepper_);
        stepper_->setValue(static_cast<int>(options.count));
    }
    // Set before the reset() below, so that a row shown again starts from the current count.
    repeats_->setValue(static_cast<double>(options.count));
    // Equal means the rows are in the wrong state: wanted but hidden, or shown but not wanted.
    // isHidden() reports the row's own setting, whereas isVisible() would also be false while the
    // card itself is not on screen. When nothing has to switch, reset() is skipped and text being
    // typed is not dropped by it.
    if (repeating == stepperRow_->isHidden()) {
        // A row shown anew starts from the value, forgetting what was typed before it was removed.
        if (repeating) {
            repeats_->reset();
        }
        stepperRow_->setVisible(repeating);
        repeats_->setVisible(repeating);
    }
}
