// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/app/AppPlatform.h"
#include "shell/app/AppWindow.h"
#include "shell/app/MenuBar.h"
#include "shell/app/WelcomeState.h"
#include "core/Uuid.h"
#include "core/Workbench.h"

class Background;
class Dispatcher;
class FilePanels;

// The application object's logic: the start-up order, where opened files go, which window is in front,
// the menu bar, and what closing and quitting do while a job runs. It owns the one Workbench, the
// welcome state and the three windows, each made on first need through the platform and then kept.
// No view toolkit: the platform's event handlers call the callbacks below. Interface thread only.
class AppDelegate : public std::enable_shared_from_this<AppDelegate> {
    struct Token {};

public:
    // The version shown when the program carries none.
    static constexpr std::string_view fallbackVersion = "1.1";
    // Asked before closing the workspace or quitting would drop work that was never saved or copied.
    static constexpr std::string_view discardQuestion = "Discard this animation?";
    static constexpr std::string_view discardAction = "Discard";

    // A delegate over `platform` and the services of its Workbench, all of which must outlive it.
    // `shortVersion` is the program's version; missing or empty gives fallbackVersion. Shared, so that
    // the actions it hands out can hold it weakly.
    static std::shared_ptr<AppDelegate> make(AppPlatform& platform, Dispatcher& dispatcher,
                                             Background& background, FilePanels& panels,
                                             std::optional<std::string> shortVersion);

    AppDelegate(Token, AppPlatform& platform, Dispatcher& dispatcher, Background& background,
                FilePanels& panels, std::optional<std::string> shortVersion);
    ~AppDelegate();
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // ---- Callbacks of the application ----

    // Before launching finishes: installs the menu bar, then shows the welcome window (still starting).
    void willFinishLaunching();
    // Launching has finished: the welcome screen becomes ready; files collected meanwhile open in the
    // workspace (the welcome window hidden), else the welcome window comes forward. Activates the
    // application either way.
    void didFinishLaunching();
    // Files the desktop asks to open: collected until launching has finished, afterwards shown in the
    // workspace and handed to the Workbench. No filtering by type.
    void openURLs(const std::vector<std::filesystem::path>& files);
    // The program was launched again without files: with visible windows it only comes forward; else
    // the workspace if it was ever made, otherwise the welcome window. Always true.
    bool reopen(bool hasVisibleWindows);
    // Whether closing the last window quits: always.
    bool shouldTerminateAfterLastWindowClosed() const noexcept { return true; }
    // The quit rule: while a job runs, brings the workspace forward, beeps and refuses; otherwise as
    // mayDiscard().
    bool shouldTerminate();
    // Quit and Ctrl+Q: terminates through the platform if the quit rule allows it.
    void requestTermination();
    // The last visible window was closed: quits by the same rule.
    void lastWindowClosed();
    // The system asked the program to end (a termination signal): cancels the running job and
    // terminates through the platform once it has stopped, so that what it staged is removed and the
    // windows are taken down as on Quit. The quit rule does not apply.
    void terminateOnRequest();
    // The close rule of the workspace window: refused with a beep while a job runs; otherwise as
    // mayDiscard().
    bool workspaceShouldClose();
    // Whether the workspace's document may go: yes when it has no frames, was saved or copied since its
    // last change, or the user already chose Discard for this very state; otherwise the workspace comes
    // forward and "Discard this animation?" is asked, and the answer counts, unless a job started or the
    // document changed while it was open. A question asked while one is open is refused.
    bool mayDiscard();

    // ---- Operations, also menu actions ----

    // Builds the menu bar and installs it through the platform.
    void setUpMenus();
    // Brings the welcome window forward, making it first if needed. Does not hide the workspace.
    void presentWelcome();
    // The workspace window, made (not shown) on first need.
    AppWindow& workspaceWindow();
    // The hand-over to the workspace: brings it forward, then hides the welcome window if it exists.
    void showMain();
    // "Open…": the open panel; when it gives files, showMain and hands them to the Workbench. Nothing
    // while a job runs or when the panel is cancelled.
    void openFiles();
    // Brings the about window forward, making it first if needed.
    void showAbout();
    // Undo and Redo of the workspace's editor; nothing before the workspace is made or while a job runs.
    void undo();
    void redo();
    // What the Edit menu's Undo and Redo show for it: "Undo Delete", enabled when there is a step to
    // take; "Undo", disabled, before the workspace is made.
    MenuItemState undoState() const;
    MenuItemState redoState() const;
    // The version string the welcome and about screens show.
    const std::string& version() const noexcept { return version_; }

    // ---- What the delegate hands out; each action holds it weakly and does nothing once it is gone ----

    // The menu bar: the application menu ("OrviGIF"), File, Edit (Undo and Redo, then the clipboard) and
    // Window, with their key equivalents.
    MenuBar menuBar();
    // The welcome screen's actions: openFiles, showMain, and showMain then open.
    WelcomeActions welcomeActions();
    // The workspace header's about action.
    std::function<void()> aboutAction();

    // ---- State ----

    Workbench& workbench() noexcept { return workbench_; }
    WelcomeState& welcomeState() noexcept { return welcomeState_; }
    // Files asked for before launching finished, in arrival order.
    const std::vector<std::filesystem::path>& pending() const noexcept { return pending_; }
    // The windows made so far; nullptr for one not needed yet.
    AppWindow* mainWindow() const noexcept { return main_.get(); }
    AppWindow* aboutWindow() const noexcept { return about_.get(); }
    AppWindow* welcomeWindow() const noexcept { return welcome_.get(); }

private:
    // `body(delegate)` as an action that does nothing once the delegate is gone.
    std::function<void()> weakly(void (AppDelegate::*body)());

    AppPlatform& platform_;
    Workbench workbench_;
    // Before the windows, which observe it, so that it is destroyed after them.
    WelcomeState welcomeState_;
    std::unique_ptr<AppWindow> main_;
    std::unique_ptr<AppWindow> about_;
    std::unique_ptr<AppWindow> welcome_;
    std::vector<std::filesystem::path> pending_;
    std::string version_;
    bool terminating_ = false;
    bool endRequested_ = false;      // a termination signal arrived: nothing more is asked
    Subscription terminationWatch_;  // waits for the cancelled job before terminating
    std::optional<Uuid> discarded_;  // the revision the user chose to discard
    bool asking_ = false;
};
