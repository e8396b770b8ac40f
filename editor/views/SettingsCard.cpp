// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/views/SettingsCard.h"

#include "editor/views/SettingsStyle.h"
#include "style/OrviButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

// Supplies the rows and controls that a settings card is assembled from, stacked under its title.
// Pickers, toggles, groups and labelled controls add their own row, in the order of the calls.
// menuButton() and actionButton() only return the button, which the caller then places with
// addRow() or addGroup(). Callbacks hang on signals of user input, so a card can write state into
// its controls without triggering them.
SettingsCard::SettingsCard(ToolView& tool, const QString& title, QWidget* parent)
    : OrviCard(padding, parent), tool_(tool) {
    column()->setSpacing(rowSpacing);
    column()->setAlignment(Qt::AlignTop);
    addRow(inspector::cardTitle(title, this));
}

void SettingsCard::addRow(QWidget* widget, bool natural) {
    // An empty alignment lets the widget fill the card's width; AlignLeft keeps it at its
    // preferred width.
    column()->addWidget(widget, 0, natural ? Qt::AlignLeft : Qt::Alignment());
}

QWidget* SettingsCard::addGroup(std::initializer_list<QWidget*> widgets) {
    auto* group = new QWidget(this);
    auto* layout = new QHBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* widget : widgets) {
        // Equal stretch factors share the width evenly. The layout also makes the group the
        // widget's parent, even if it was created as a child of the card, so hiding the group
        // hides its contents.
        layout->addWidget(widget, 1, Qt::AlignVCenter);
    }
    addRow(group);
    return group;
}

QWidget* SettingsCard::addLabelled(const QString& label, QWidget* control, bool natural) {
    auto* group = new QWidget(this);
    auto* caption = new QLabel(label, group);
    caption->setBuddy(control);
    control->setAccessibleName(label);
    auto* layout = new QHBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(caption, 0, Qt::AlignVCenter);
    layout->addWidget(control, natural ? 0 : 1, Qt::AlignVCenter);
    if (natural) {
        // Takes the width the control leaves over, so that it stays next to its caption.
        layout->addStretch(1);
    }
    addRow(group);
    // Returned so that the caller can show or hide caption and control as one.
    return group;
}

QComboBox* SettingsCard::addPicker(const QString& label, const QStringList& entries,
                                   std::function<void(int)> chosen) {
    auto* picker = new QComboBox(this);
    picker->addItems(entries);
    // `activated` is sent for the user's choices only, also when the current entry is picked
    // again; setCurrentIndex() from code does not send it.
    connect(picker, &QComboBox::activated, this, std::move(chosen));
    addLabelled(label, picker);
    return picker;
}

QCheckBox* SettingsCard::addToggle(const QString& label, std::function<void(bool)> toggled) {
    auto* toggle = new QCheckBox(label, this);
    // clicked, not toggled: the user's flips only, so that refresh() can set the state freely.
    connect(toggle, &QCheckBox::clicked, this, std::move(toggled));
    addRow(toggle, true);
    return toggle;
}

QPushButton* SettingsCard::menuButton(const QString& label, const QStringList& entries,
                                      std::function<void(int)> chosen) {
    auto* button = new QPushButton(label, this);
    button->setAccessibleName(label);
    auto* menu = new QMenu(button);
    for (int i = 0; i < entries.size(); ++i) {
        QAction* action = menu->addAction(entries[i]);
        // Each action holds its own copy of the callback and its position by value, so the second
        // entry calls chosen(1) long after the loop has ended.
        connect(action, &QAction::triggered, this, [chosen, i] { chosen(i); });
    }
    // The menu drops down as wide as its button, never narrower.
    connect(menu, &QMenu::aboutToShow, button, [button, menu] { menu->setMinimumWidth(button->width()); });
    button->setMenu(menu);
    return button;
}

OrviButton* SettingsCard::actionButton(const QString& label, bool primary, std::function<void()> pressed) {
    auto* button = new OrviButton(label, primary, this);
    connect(button, &QPushButton::clicked, this, [pressed = std::move(pressed)] { pressed(); });
    return button;
}

namespace inspector {

void setIndex(QComboBox* picker, int index) {
    // Leaves a picker that already shows the entry untouched, so frequent refreshes cost nothing
    // here.
    if (picker->currentIndex() != index) {
        picker->setCurrentIndex(index);
    }
}

}  // namespace inspector
