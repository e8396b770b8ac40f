// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "style/OrviCard.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>

class OrviButton;
class QCheckBox;
class QComboBox;
class QLayout;
class QPushButton;
class QWidget;
class ToolView;

// One card of the inspector: a title over a column of controls on the card decoration. The controls
// read the editor in refresh() and call its commands; the card holds no document state.
class SettingsCard : public OrviCard {
public:
    // The inner margin of every inspector card and the space between its rows.
    static constexpr int padding = 11;
    static constexpr int rowSpacing = 9;

    // `tool` must outlive the card.
    SettingsCard(ToolView& tool, const QString& title, QWidget* parent = nullptr);

    // Brings every control in line with the editor's state; a control that already shows its value is
    // left alone, so that typing and focus survive.
    virtual void refresh() = 0;

protected:
    ToolView& tool() const noexcept { return tool_; }

    // Appends `widget` as the next row; `natural` keeps it at its own width, on the left.
    void addRow(QWidget* widget, bool natural = false);
    // Appends a horizontal group of `widgets`, vertically centred, and returns the group.
    QWidget* addGroup(std::initializer_list<QWidget*> widgets);

    // A row of `control` after its caption `label`, which also names it; the control takes the rest of
    // the row unless `natural`. Returns the row.
    QWidget* addLabelled(const QString& label, QWidget* control, bool natural = false);
    // A labelled picker row of `entries`; `chosen` gets the index the user picks.
    QComboBox* addPicker(const QString& label, const QStringList& entries, std::function<void(int)> chosen);
    // A toggle row; `toggled` gets the new state when the user flips it.
    QCheckBox* addToggle(const QString& label, std::function<void(bool)> toggled);
    // A button titled `label` that opens a menu of `entries`; `chosen` gets the index of the entry.
    QPushButton* menuButton(const QString& label, const QStringList& entries,
                            std::function<void(int)> chosen);
    // An OrviButton titled `label` that runs `pressed`.
    OrviButton* actionButton(const QString& label, bool primary, std::function<void()> pressed);

private:
    ToolView& tool_;
};

namespace inspector {

// Shows entry `index` of `picker` unless it does already (-1: none).
void setIndex(QComboBox* picker, int index);

}  // namespace inspector
