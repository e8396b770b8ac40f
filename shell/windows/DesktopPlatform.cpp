// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/windows/DesktopPlatform.h"

#include "shell/app/AppDelegate.h"
#include "shell/windows/AboutWindow.h"
#include "shell/windows/MenuActions.h"
#include "shell/windows/QuestionDialog.h"
#include "shell/windows/WelcomeWindow.h"
#include "shell/windows/WidgetWindow.h"
#include "shell/windows/WindowSupport.h"
#include "shell/windows/WorkspaceWindow.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMetaObject>
#include <QTimer>

namespace {

// Carries out the delegate's requests with Qt widgets. The make methods build a window, note its
// address for later lookups and hand ownership to the caller inside a WidgetWindow. Menu choices
// come back through perform, which sends them to the delegate, the front window or the focused
// widget. The delegate is held weakly and locked at each use, so it may already be gone.
// installMenuBar has to run before the windows are made, because they pick up menus_ only then.
QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Sends an edit command to `target`, or to the text field inside a spin box or an editable combo box.
void sendEdit(QWidget* target, const char* slot) {
    if (!target) {
        return;
    }
    // indexOfSlot looks for a full signature such as "cut()", while invokeMethod below takes the
    // bare name "cut".
    const QByteArray signature = QByteArray(slot) + "()";
    // A spin box has a selectAll slot of its own and is used directly for that; for cut, copy and
    // paste its inner line edit is looked up. Any other widget without the slot, such as a focused
    // button, drops the command.
    if (target->metaObject()->indexOfSlot(signature.constData()) < 0) {
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(target)) {
            target = spin->findChild<QLineEdit*>();
        } else if (auto* combo = qobject_cast<QComboBox*>(target)) {
            target = combo->lineEdit();
        } else {
            return;
        }
        // lineEdit() is null for a combo box that is not editable.
        if (!target || target->metaObject()->indexOfSlot(signature.constData()) < 0) {
            return;
        }
    }
    QMetaObject::invokeMethod(target, slot);
}

}  // namespace

// Quitting goes through a zero timer, so quit() runs once control is back in the event loop and
// the handler that asked for it can finish first.
DesktopPlatform::DesktopPlatform(EditorServices services, QString settingsFile)
    : services_(std::move(services)),
      settingsFile_(std::move(settingsFile)),
      beep_([] { QApplication::beep(); }),
      terminate_([] { QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); }); }) {}

DesktopPlatform::~DesktopPlatform() = default;

WelcomeWindow* DesktopPlatform::welcome() const {
    return welcome_.data();
}

WorkspaceWindow* DesktopPlatform::workspace() const {
    return workspace_.data();
}

AboutWindow* DesktopPlatform::about() const {
    return about_.data();
}

void DesktopPlatform::setDelegate(std::weak_ptr<AppDelegate> delegate) {
    delegate_ = std::move(delegate);
    // Qt would otherwise quit by itself after the last window; here the delegate hears of it and
    // decides. Call this method once, as each call adds a connection.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    connect(qApp, &QGuiApplication::lastWindowClosed, this, [this] {
        if (const std::shared_ptr<AppDelegate> app = delegate_.lock()) {
            app->lastWindowClosed();
        }
    });
}

std::unique_ptr<AppWindow> DesktopPlatform::makeWelcome(WelcomeState& state, const std::string& version,
                                                        WelcomeActions actions) {
    auto window = std::make_unique<WelcomeWindow>(state, fromUtf8(version), std::move(actions));
    if (menus_) {
        menus_->attach(window.get());
    }
    // The address is taken while `window` still owns the object; the move below leaves it null.
    welcome_ = window.get();
    WindowSupport::preferDarkTitleBar(window.get());
    return std::make_unique<WidgetWindow>(std::move(window));
}

std::unique_ptr<AppWindow> DesktopPlatform::makeWorkspace(Workbench& workbench, std::function<void()> about,
                                                          std::function<bool()> shouldClose) {
    auto window = std::make_unique<WorkspaceWindow>(workbench, services_, std::move(about),
                                                    std::move(shouldClose), menus_, settingsFile_);
    workspace_ = window.get();
    WindowSupport::preferDarkTitleBar(window.get());
    // Moving the unique_ptr does not move the window itself, so this pointer to its editor stays
    // valid for as long as the window lives.
    ToolView* editor = &window->tool();
    return std::make_unique<WidgetWindow>(std::move(window), editor);
}

std::unique_ptr<AppWindow> DesktopPlatform::makeAbout(const std::string& version) {
    auto window = std::make_unique<AboutWindow>(fromUtf8(version));
    if (menus_) {
        menus_->attach(window.get());
    }
    about_ = window.get();
    WindowSupport::preferDarkTitleBar(window.get());
    return std::make_unique<WidgetWindow>(std::move(window));
}

void DesktopPlatform::installMenuBar(const MenuBar& bar) {
    // Deleting null does nothing, so no test is needed. The new object is a child of the platform
    // and is deleted with it if not replaced earlier.
    delete menus_;
    menus_ = new MenuActions(
        bar, [this](ResponderAction action) { perform(action); }, this);
}

void DesktopPlatform::beep() {
    if (beep_) {
        beep_();
    }
}

void DesktopPlatform::activate() {
    QWidget* front = QApplication::activeWindow();
    for (QWidget* candidate :
         {static_cast<QWidget*>(workspace_.data()), static_cast<QWidget*>(welcome_.data()),
          static_cast<QWidget*>(about_.data())}) {
        // An active window wins outright; otherwise the order of the list is the priority. With
        // the welcome and about windows both visible and neither active, the welcome window comes
        // forward. Windows that do not exist are null here and are passed over.
        if (!front && candidate && candidate->isVisible()) {
            front = candidate;
        }
    }
    if (front) {
        // raise() only changes the stacking order; activateWindow() asks for the keyboard.
        front->raise();
        front->activateWindow();
    }
}

bool DesktopPlatform::ask(const std::string& question, const std::string& action) {
    // A function held in ask_ answers in place of the dialog.
    if (ask_) {
        return ask_(question, action);
    }
    // Without a workspace the dialog goes over the active window, or stands alone if there is
    // none.
    QWidget* window = workspace_ ? static_cast<QWidget*>(workspace_.data()) : QApplication::activeWindow();
    QuestionDialog dialog(fromUtf8(question), fromUtf8(action), window);
    WindowSupport::preferDarkTitleBar(&dialog);
    // exec() runs its own event loop, so other events are still handled while this call waits. Any
    // result but Accepted counts as a refusal.
    return dialog.exec() == QDialog::Accepted;
}

void DesktopPlatform::terminate() {
    if (terminate_) {
        terminate_();
    }
}

// The window that menu commands act on: for a dialog with a parent, such as a question over the
// workspace, it is the window beneath. Null when no window of the application is active.
QWidget* DesktopPlatform::frontWindow() {
    QWidget* window = QApplication::activeWindow();
    if (window && qobject_cast<QDialog*>(window) && window->parentWidget()) {
        window = window->parentWidget()->window();
    }
    return window;
}

void DesktopPlatform::perform(ResponderAction action) {
    switch (action) {
        case ResponderAction::hide:
            // The nearest to hiding an application here: every window of it goes to the task bar.
            for (QWidget* window : QApplication::topLevelWidgets()) {
                // The type must be exactly Qt::Window, which leaves out dialogs, popups and tool
                // windows; hidden windows are in the list too and must not appear.
                if (window->isVisible() && window->windowType() == Qt::Window) {
                    window->showMinimized();
                }
            }
            break;
        case ResponderAction::terminate:
            if (const std::shared_ptr<AppDelegate> app = delegate_.lock()) {
                app->requestTermination();
            } else {
                // With the delegate gone there is nobody to ask, so the application ends directly.
                terminate();
            }
            break;
        case ResponderAction::performClose:
            if (QWidget* window = frontWindow()) {
                // close() sends the window a close event, which the window may refuse.
                window->close();
            }
            break;
        case ResponderAction::performMiniaturize:
            if (QWidget* window = frontWindow()) {
                // The about window is made with only title and close hints, so the command beeps
                // there.
                if (window->windowFlags() & Qt::WindowMinimizeButtonHint) {
                    window->showMinimized();
                } else {
                    beep();
                }
            }
            break;
        case ResponderAction::undo:
        case ResponderAction::redo:
            undoOrRedo(action == ResponderAction::undo);
            break;
        case ResponderAction::cut:
            // The focus widget is null when nothing has the focus; sendEdit then does nothing.
            sendEdit(QApplication::focusWidget(), "cut");
            break;
        case ResponderAction::copy:
            sendEdit(QApplication::focusWidget(), "copy");
            break;
        case ResponderAction::paste:
            sendEdit(QApplication::focusWidget(), "paste");
            break;
        case ResponderAction::selectAll:
            sendEdit(QApplication::focusWidget(), "selectAll");
            break;
    }
}

// The focused text field comes first, and the delegate is asked only when the workspace is in
// front. A combo box that cannot be edited has no typed text, so it falls through to the
// workspace's own history.
void DesktopPlatform::undoOrRedo(bool undo) {
    const char* slot = undo ? "undo" : "redo";
    QWidget* focus = QApplication::focusWidget();
    // A text field keeps its own history of what is typed into it.
    if (qobject_cast<QLineEdit*>(focus) || qobject_cast<QAbstractSpinBox*>(focus) ||
        (qobject_cast<QComboBox*>(focus) && static_cast<QComboBox*>(focus)->isEditable())) {
        sendEdit(focus, slot);
        return;
    }
    const std::shared_ptr<AppDelegate> app = delegate_.lock();
    if (!app || !workspace_ || frontWindow() != workspace_.data()) {
        return;
    }
    if (undo) {
        app->undo();
    } else {
        app->redo();
    }
}

bool DesktopPlatform::hasVisibleWindows() {
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = window->windowType();
        // Qt still reports a minimised window as visible, so that state is tested separately.
        // Popups, tool tips and other types do not count.
        if (window->isVisible() && !window->isMinimized() && (type == Qt::Window || type == Qt::Dialog)) {
            return true;
        }
    }
    return false;
}
