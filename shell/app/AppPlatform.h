// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/app/AppWindow.h"
#include "shell/app/MenuBar.h"

class WelcomeState;
class Workbench;

// What the welcome screen's buttons and drop area do.
struct WelcomeActions {
    std::function<void()> open;                                                  // choose files to open
    std::function<void()> continueToWorkspace;                                   // the empty workspace
    std::function<void(const std::vector<std::filesystem::path>&)> importFiles;  // these files
};

// The desktop the application delegate drives: it makes the windows and answers for the application as
// a whole. Interface thread only.
class AppPlatform {
public:
    virtual ~AppPlatform() = default;

    // The welcome window (770 × 418, not resizable), centred, not shown yet. `state` outlives it.
    virtual std::unique_ptr<AppWindow> makeWelcome(WelcomeState& state, const std::string& version,
                                                   WelcomeActions actions) = 0;

    // The workspace window over `workbench` (which outlives it), at its saved frame or centred, not shown
    // yet. Its header's logo runs `about`; a close request goes through only if `shouldClose` agrees.
    virtual std::unique_ptr<AppWindow> makeWorkspace(Workbench& workbench, std::function<void()> about,
                                                     std::function<bool()> shouldClose) = 0;

    // The about window (730 × 392, not resizable), centred, not shown yet.
    virtual std::unique_ptr<AppWindow> makeAbout(const std::string& version) = 0;

    // Makes `bar` the application's menu bar, its key equivalents active in every window.
    virtual void installMenuBar(const MenuBar& bar) = 0;

    // The system alert sound.
    virtual void beep() = 0;

    // Asks `question` over the workspace window, with the buttons Cancel (the default, also Escape) and
    // `action`, and waits for the answer: true for `action`.
    virtual bool ask(const std::string& question, const std::string& action) = 0;

    // Brings the application to the front, ahead of other programs.
    virtual void activate() = 0;

    // Ends the application once the current event has been handled.
    virtual void terminate() = 0;
};
