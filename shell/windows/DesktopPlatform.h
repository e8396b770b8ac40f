// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>

#include "editor/EditorServices.h"
#include "shell/app/AppPlatform.h"

#include <QObject>
#include <QPointer>
#include <QString>

class AboutWindow;
class AppDelegate;
class MenuActions;
class WelcomeWindow;
class WorkspaceWindow;
class QWidget;

// The Linux desktop under the application delegate: Qt Widgets windows, the menu bar on the workspace
// window with its shortcuts in every window, the alert sound, and quitting through the event loop.
// Interface thread only; needs a QApplication.
class DesktopPlatform final : public QObject, public AppPlatform {
public:
    // `services` must outlive the platform; the workspace's editor uses them. `settingsFile` as for
    // WorkspaceWindow.
    explicit DesktopPlatform(EditorServices services, QString settingsFile = {});
    ~DesktopPlatform() override;

    // The delegate that Quit and the closing of the last window go to. Quitting after the last window
    // closes is switched to it from Qt's own rule.
    void setDelegate(std::weak_ptr<AppDelegate> delegate);

    std::unique_ptr<AppWindow> makeWelcome(WelcomeState& state, const std::string& version,
                                           WelcomeActions actions) override;
    std::unique_ptr<AppWindow> makeWorkspace(Workbench& workbench, std::function<void()> about,
                                             std::function<bool()> shouldClose) override;
    std::unique_ptr<AppWindow> makeAbout(const std::string& version) override;
    void installMenuBar(const MenuBar& bar) override;
    // QApplication::beep, unless replaced.
    void beep() override;
    // A QuestionDialog modal to the workspace window (else the active one), unless replaced.
    bool ask(const std::string& question, const std::string& action) override;
    // Raises and activates the front window of the application.
    void activate() override;
    // Quits the event loop once the current event has been handled, unless replaced.
    void terminate() override;

    // Runs an item that goes to what is in front: the active window (a sheet stands for its window) or
    // the focused widget.
    void perform(ResponderAction action);

    // Whether any of the application's windows is on screen and not minimised.
    static bool hasVisibleWindows();

    // Replaces the alert sound and the end of the event loop (tests).
    void setBeep(std::function<void()> beep) { beep_ = std::move(beep); }
    void setTerminate(std::function<void()> terminate) { terminate_ = std::move(terminate); }
    using Asker = std::function<bool(const std::string& question, const std::string& action)>;
    void setAsk(Asker ask) { ask_ = std::move(ask); }

    // The windows made so far; nullptr for one not made yet.
    WelcomeWindow* welcome() const;
    WorkspaceWindow* workspace() const;
    AboutWindow* about() const;
    MenuActions* menus() const noexcept { return menus_; }

private:
    // The window that window commands act on: the active one, or the window a sheet belongs to.
    static QWidget* frontWindow();
    // Undo or Redo: the focused text field's own, else the editor's when the workspace is in front.
    void undoOrRedo(bool undo);

    EditorServices services_;
    QString settingsFile_;
    std::weak_ptr<AppDelegate> delegate_;
    MenuActions* menus_ = nullptr;
    QPointer<WelcomeWindow> welcome_;
    QPointer<WorkspaceWindow> workspace_;
    QPointer<AboutWindow> about_;
    std::function<void()> beep_;
    std::function<void()> terminate_;
    Asker ask_;
};
