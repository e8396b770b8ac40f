// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/views/SettingsFramesCard.h"

#include "editor/Presets.h"
#include "editor/ToolView.h"
#include "editor/views/NumberEditor.h"
#include "media/GIFOptions.h"
#include "style/OrviButton.h"

#include <QComboBox>
#include <QPushButton>

#include <algorithm>
#include <array>
#include <iterator>
#include <string_view>

namespace {

// Edits the fit, scale, offset and alignment of the selected frames. Each number field is made by
// frameFieldEditor() and filled by refreshFrameField(), which find the property by the same label,
// so both calls must use the same string. The card's refresh() reads what the selection shares,
// while the controls send commands to ToolView. These names serve both as menu entries and as the
// argument of align(), so rewording one changes the command too.
constexpr std::array<std::string_view, 5> alignments{"Centre", "Left", "Right", "Top", "Bottom"};

}  // namespace

NumberEditor* frameFieldEditor(ToolView& tool, std::string_view label, QWidget* parent) {
    // `label` must be one that frameField() finds, as the result is dereferenced at once. The
    // commit callback keeps its own copy of the field but only a reference to `tool`, which must
    // outlive the editor.
    const FrameField& field = *frameField(label);
    return new NumberEditor(
        QString::fromUtf8(field.label),
        [&tool, field](double v) { tool.field(field.label, field.member, field.lower, field.upper, v); },
        parent);
}

void refreshFrameField(const ToolView& tool, std::string_view label, NumberEditor* editor) {
    const std::optional<double> value = tool.matching(frameField(label)->member);
    // No shared value means "Mixed" only if something is selected; with no selection the field has
    // neither a value nor that mark.
    editor->setValue(value, !value && tool.hasSelection());
}

SettingsFramesCard::SettingsFramesCard(ToolView& tool, QWidget* parent)
    : SettingsCard(tool, QStringLiteral("Selected frames"), parent) {
    QStringList fits{QStringLiteral("Mixed")};
    for (GIFFit fit : allGIFFits) {
        fits << QString::fromUtf8(label(fit));
    }
    fit_ = addPicker(QStringLiteral("Fit"), fits, [this](int index) {
        // "Mixed" at 0 shifts the modes by one: index 0 passes no fit, index 1 passes
        // allGIFFits[0].
        this->tool().chooseFit(index == 0 ? std::nullopt
                                          : std::optional(allGIFFits.at(static_cast<size_t>(index - 1))));
    });

    scale_ = frameFieldEditor(tool, "Scale %", this);
    addRow(scale_);
    x_ = frameFieldEditor(tool, "X", this);
    y_ = frameFieldEditor(tool, "Y", this);
    addGroup({x_, y_});

    QStringList entries;
    for (std::string_view alignment : alignments) {
        entries << QString::fromUtf8(alignment);
    }
    align_ = menuButton(QStringLiteral("Align"), entries,
                        [this](int index) { this->tool().align(alignments.at(static_cast<size_t>(index))); });
    addRow(align_);

    applyToAll_ =
        actionButton(QStringLiteral("Apply to All Frames"), false, [this] { this->tool().applyToAll(); });
    addRow(applyToAll_, true);

    refresh();
}

void SettingsFramesCard::refresh() {
    const ToolView& t = tool();
    setEnabled(t.hasSelection());
    const std::optional<GIFFit> fit = t.matching(&GIFFrame::fit);
    // Stays at "Mixed" when matching() yields no common fit. A shared fit at position 1 of
    // allGIFFits gives 1 + 1 = 2, the reverse of the shift in the picker's callback.
    int index = 0;
    if (fit) {
        index = 1 + static_cast<int>(std::distance(allGIFFits.begin(),
                                                   std::find(allGIFFits.begin(), allGIFFits.end(), *fit)));
    }
    inspector::setIndex(fit_, index);
    refreshFrameField(t, "Scale %", scale_);
    refreshFrameField(t, "X", x_);
    refreshFrameField(t, "Y", y_);
}
