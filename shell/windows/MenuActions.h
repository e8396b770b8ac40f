// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "shell/app/MenuBar.h"

#include <QList>
#include <QObject>
#include <QString>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

// The application's menu bar as Qt actions: one action per item, its key equivalent as Ctrl plus the
// letter, then its other keys. The same actions go into every window's menu bar and onto every window, so
// their shortcuts work in whichever window is active. Delegate items run their action; the others go to
// `responder`. Items with a state (Undo and Redo) take their title and enabled state from it, except
// while a text field has the focus: then they speak for the field's own undo.
class MenuActions final : public QObject {
public:
    using Responder = std::function<void(ResponderAction)>;

    MenuActions(const MenuBar& bar, Responder responder, QObject* parent = nullptr);
    ~MenuActions() override;

    // Adds every action to `window`, so that its shortcuts work while that window is active.
    void attach(QWidget* window) const;

    // Fills `bar` with the menus, in order. The windows menu also lists the open windows when it opens.
    void fill(QMenuBar* bar) const;

    // The item titled `title` of the menu titled `menu`; nullptr when there is none.
    QAction* action(const QString& menu, const QString& title) const;
    // The item whose action name is `name` ("undo:"); nullptr when there is none.
    QAction* named(const QString& name) const;

    // Asks the items with a state again. Runs when a menu opens and when the focus moves; the owner of
    // what they follow calls it after each change.
    void refresh() const;

    // Every item's action (separators excluded), in menu order.
    QList<QAction*> actions() const;

private:
    struct Entry {
        QString title;
        QList<QAction*> items;  // separators included
        bool windowsMenu = false;
    };

    struct Follower {
        QAction* action;
        QString title;  // the title while a text field has the focus
        std::optional<ResponderAction> responder;
        std::function<MenuItemState()> state;
    };

    static void listWindows(QMenu* menu, int fixedItems);

    std::vector<Entry> menus_;
    std::vector<Follower> followers_;
    Responder responder_;
};
