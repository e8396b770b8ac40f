// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/windows/MenuActions.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

namespace {

// Turns the menu description into one set of QActions that all windows share. The constructor
// creates the actions and wires them to their own function or to the responder; attach() and
// fill() then hand the same objects to windows and menu bars, so a change of text or enabled state
// shows everywhere at once. Items with a state are also kept as followers, which refresh() updates
// on focus changes and menu openings. The actions belong to this object, which must live as long
// as its menus are in use.
QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The order matters, as Qt treats the first sequence as the primary one and shows it in the menu.
// Key 's' is 18 letters after 'a', so it gives Key_A + 18, which is Ctrl+S. A key outside a to z
// adds no letter shortcut.
QList<QKeySequence> shortcuts(const MenuItem& item) {
    QList<QKeySequence> keys;
    if (item.key >= 'a' && item.key <= 'z') {
        keys.append(QKeySequence(
            QKeyCombination(Qt::ControlModifier, static_cast<Qt::Key>(Qt::Key_A + (item.key - 'a')))));
    }
    for (const std::string& other : item.otherKeys) {
        // Portable text is read the same way under any interface language.
        keys.append(QKeySequence(fromUtf8(other), QKeySequence::PortableText));
    }
    return keys;
}

// The text field that has the focus, also inside a spin box or an editable combo box; nullptr for none.
QLineEdit* focusedField() {
    QWidget* focus = QApplication::focusWidget();
    if (auto* field = qobject_cast<QLineEdit*>(focus)) {
        return field;
    }
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(focus)) {
        return spin->findChild<QLineEdit*>();
    }
    if (auto* combo = qobject_cast<QComboBox*>(focus)) {
        // This is null for a combo box that is not editable, which then counts as no field.
        return combo->lineEdit();
    }
    return nullptr;
}

// The windows worth listing: the application's own top-level windows and dialogs with a title.
bool listed(const QWidget* widget) {
    // Minimised windows still count as visible in Qt, so they are listed and can be restored from
    // the menu. Dialogs that have a parent are left out.
    const Qt::WindowType type = widget->windowType();
    return widget->isWindow() && widget->isVisible() && !widget->windowTitle().isEmpty() &&
           (type == Qt::Window || type == Qt::Dialog) && !widget->parentWidget();
}

}  // namespace

MenuActions::MenuActions(const MenuBar& bar, Responder responder, QObject* parent)
    : QObject(parent), responder_(std::move(responder)) {
    // The description is read only here. Titles, functions and responder values are copied, so
    // `bar` need not outlive the constructor.
    for (const Menu& menu : bar) {
        Entry entry;
        entry.title = fromUtf8(menu.title);
        entry.windowsMenu = menu.windowsMenu;
        for (const MenuItem& item : menu.items) {
            auto* action = new QAction(this);
            if (item.separator()) {
                action->setSeparator(true);
            } else {
                action->setText(fromUtf8(item.title));
                action->setObjectName(fromUtf8(item.actionName));
                action->setShortcuts(shortcuts(item));
                action->setShortcutContext(Qt::WindowShortcut);
                // Stops Qt from moving items to the macOS application menu on the strength of
                // their titles.
                action->setMenuRole(QAction::NoRole);
                if (item.action) {
                    connect(action, &QAction::triggered, this, [run = item.action] { run(); });
                } else if (item.responder) {
                    connect(action, &QAction::triggered, this, [this, what = *item.responder] {
                        if (responder_) {
                            responder_(what);
                        }
                    });
                }
                if (item.state) {
                    // Stores the original title, because refresh() overwrites the action's text
                    // with the state's title.
                    followers_.push_back({action, action->text(), item.responder, item.state});
                }
            }
            entry.items.append(action);
        }
        menus_.push_back(std::move(entry));
    }
    if (!followers_.empty()) {
        connect(qApp, &QApplication::focusChanged, this, [this] { refresh(); });
    }
    refresh();
}

MenuActions::~MenuActions() = default;

void MenuActions::attach(QWidget* window) const {
    for (const Entry& entry : menus_) {
        for (QAction* action : entry.items) {
            // Skipping actions the window already has makes a repeated call harmless.
            if (!action->isSeparator() && !window->actions().contains(action)) {
                window->addAction(action);
            }
        }
    }
}

void MenuActions::fill(QMenuBar* bar) const {
    for (const Entry& entry : menus_) {
        QMenu* menu = bar->addMenu(entry.title);
        menu->addActions(entry.items);
        connect(menu, &QMenu::aboutToShow, this, [this] { refresh(); });
        if (entry.windowsMenu) {
            // The count includes separators, since it is used as an index into the menu's action
            // list, where the extra window entries begin.
            const int fixed = static_cast<int>(entry.items.size());
            connect(menu, &QMenu::aboutToShow, menu, [menu, fixed] { listWindows(menu, fixed); });
        }
    }
}

void MenuActions::listWindows(QMenu* menu, int fixedItems) {
    // Drop the list of the previous opening, keep the menu's own items.
    const QList<QAction*> all = menu->actions();
    // With 3 own items and two windows listed, the menu holds 6 actions (3, a separator, 2), and
    // the next opening removes indexes 3 to 5. `all` is a copy, so removing from the menu does not
    // disturb the loop.
    for (qsizetype i = fixedItems; i < all.size(); ++i) {
        menu->removeAction(all[i]);
        all[i]->deleteLater();
    }
    QList<QWidget*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (listed(widget)) {
            windows.append(widget);
        }
    }
    if (windows.isEmpty()) {
        return;
    }
    menu->addSeparator();
    for (QWidget* window : windows) {
        QAction* entry = menu->addAction(window->windowTitle());
        entry->setCheckable(true);
        entry->setChecked(window == QApplication::activeWindow());
        // Using the window as context ends the connection when the window is destroyed, so the
        // captured pointer is not used after that.
        QObject::connect(entry, &QAction::triggered, window, [window] {
            if (window->isMinimized()) {
                // Clears only the minimised flag, so a window that was maximised comes back
                // maximised.
                window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
            }
            window->show();
            window->raise();
            window->activateWindow();
        });
    }
}

QAction* MenuActions::action(const QString& menu, const QString& title) const {
    for (const Entry& entry : menus_) {
        if (entry.title != menu) {
            continue;
        }
        for (QAction* action : entry.items) {
            // Compares the current text, which refresh() may have changed for items with a state.
            // For those, named() is the steadier lookup, as object names are not touched after
            // construction.
            if (!action->isSeparator() && action->text() == title) {
                return action;
            }
        }
    }
    return nullptr;
}

QAction* MenuActions::named(const QString& name) const {
    for (QAction* action : actions()) {
        if (action->objectName() == name) {
            return action;
        }
    }
    return nullptr;
}

void MenuActions::refresh() const {
    const QLineEdit* field = focusedField();
    for (const Follower& follower : followers_) {
        // An item without a responder holds an empty optional, which equals neither value, so it
        // takes its title and state from its own function.
        const bool undo = follower.responder == ResponderAction::undo;
        const bool redo = follower.responder == ResponderAction::redo;
        // A focused field takes over Undo and Redo even when it has nothing to undo: the item is
        // then disabled and does not fall back to the state function.
        if (field && (undo || redo)) {
            follower.action->setText(follower.title);
            follower.action->setEnabled(!field->isReadOnly() &&
                                        (undo ? field->isUndoAvailable() : field->isRedoAvailable()));
            continue;
        }
        const MenuItemState state = follower.state();
        follower.action->setText(fromUtf8(state.title));
        follower.action->setEnabled(state.enabled);
    }
}

QList<QAction*> MenuActions::actions() const {
    QList<QAction*> all;
    for (const Entry& entry : menus_) {
        for (QAction* action : entry.items) {
            if (!action->isSeparator()) {
                all.append(action);
            }
        }
    }
    return all;
}
