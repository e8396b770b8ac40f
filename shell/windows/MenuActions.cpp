#include "shell/windows/MenuActions.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

namespace {

QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QKeySequence shortcut(char key) {
    if (key < 'a' || key > 'z') {
        return {};
    }
    return QKeySequence(QKeyCombination(Qt::ControlModifier, static_cast<Qt::Key>(Qt::Key_A + (key - 'a'))));
}

// The windows worth listing: the application's own top-level windows and dialogs with a title.
bool listed(const QWidget* widget) {
    const Qt::WindowType type = widget->windowType();
    return widget->isWindow() && widget->isVisible() && !widget->windowTitle().isEmpty() &&
           (type == Qt::Window || type == Qt::Dialog) && !widget->parentWidget();
}

}  // namespace

MenuActions::MenuActions(const MenuBar& bar, Responder responder, QObject* parent)
    : QObject(parent), responder_(std::move(responder)) {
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
                action->setShortcut(shortcut(item.key));
                action->setShortcutContext(Qt::WindowShortcut);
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
            }
            entry.items.append(action);
        }
        menus_.push_back(std::move(entry));
    }
}

MenuActions::~MenuActions() = default;

void MenuActions::attach(QWidget* window) const {
    for (const Entry& entry : menus_) {
        for (QAction* action : entry.items) {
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
        if (entry.windowsMenu) {
            const int fixed = static_cast<int>(entry.items.size());
            connect(menu, &QMenu::aboutToShow, menu, [menu, fixed] { listWindows(menu, fixed); });
        }
    }
}

void MenuActions::listWindows(QMenu* menu, int fixedItems) {
    // Drop the list of the previous opening, keep the menu's own items.
    const QList<QAction*> all = menu->actions();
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
        QObject::connect(entry, &QAction::triggered, window, [window] {
            if (window->isMinimized()) {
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
            if (!action->isSeparator() && action->text() == title) {
                return action;
            }
        }
    }
    return nullptr;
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
