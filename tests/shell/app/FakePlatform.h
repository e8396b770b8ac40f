// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "editor/EditorServices.h"
#include "editor/ToolView.h"
#include "shell/app/AppPlatform.h"
#include "shell/app/AppWindow.h"
#include "shell/app/WelcomeState.h"
#include "core/Workbench.h"

// A desktop without a display: windows are records, and everything the delegate asks of the platform
// lands in one log ("welcome.front", "workspace.out", "beep" ...), in order.
class FakePlatform final : public AppPlatform {
public:
    class Window final : public AppWindow {
    public:
        Window(FakePlatform& platform, std::string name) : platform_(platform), name_(std::move(name)) {}
        void bringToFront() override {
            shown = true;
            platform_.log.push_back(name_ + ".front");
            if (onFront) {
                onFront();
            }
        }
        void orderOut() override {
            shown = false;
            platform_.log.push_back(name_ + ".out");
        }
        ToolView* editor() const noexcept override { return tool.get(); }
        bool shown = false;
        std::function<void()> onFront;
        std::unique_ptr<ToolView> tool;  // the workspace's, dying with the window as in the program

    private:
        FakePlatform& platform_;
        std::string name_;
    };

    // The workspace window owns a real editor over `services`; like the editor's view, it registers the
    // editor's import with the workbench each time the window comes forward.
    explicit FakePlatform(EditorServices services) : services_(std::move(services)) {}

    std::unique_ptr<AppWindow> makeWelcome(WelcomeState& state, const std::string& version,
                                           WelcomeActions actions) override {
        ++welcomesMade;
        welcomeState = &state;
        welcomeVersion = version;
        welcome = std::move(actions);
        auto window = std::make_unique<Window>(*this, "welcome");
        welcomeWindow = window.get();
        return window;
    }

    std::unique_ptr<AppWindow> makeWorkspace(Workbench& workbench, std::function<void()> about,
                                             std::function<bool()> shouldClose) override {
        ++workspacesMade;
        aboutAction = std::move(about);
        workspaceShouldClose = std::move(shouldClose);
        auto window = std::make_unique<Window>(*this, "workspace");
        window->tool = std::make_unique<ToolView>(workbench, services_);
        editor = window->tool.get();
        window->onFront = [tool = editor] { tool->registerWithWorkbench(); };
        workspaceWindow = window.get();
        return window;
    }

    std::unique_ptr<AppWindow> makeAbout(const std::string& version) override {
        ++aboutsMade;
        aboutVersion = version;
        auto window = std::make_unique<Window>(*this, "about");
        aboutWindow = window.get();
        return window;
    }

    void installMenuBar(const MenuBar& bar) override {
        menuBar = bar;
        log.push_back("menus");
    }
    void beep() override { log.push_back("beep"); }
    // Logs "ask: question / action" and gives `answer`; `onAsk`, if set, runs while the question is open.
    bool ask(const std::string& question, const std::string& action) override {
        log.push_back("ask: " + question + " / " + action);
        if (onAsk) {
            onAsk();
        }
        return answer;
    }
    void activate() override { log.push_back("activate"); }
    void terminate() override { log.push_back("terminate"); }

    std::vector<std::string> log;
    bool answer = false;
    std::function<void()> onAsk;
    int welcomesMade = 0;
    int workspacesMade = 0;
    int aboutsMade = 0;
    WelcomeState* welcomeState = nullptr;
    std::string welcomeVersion;
    std::string aboutVersion;
    WelcomeActions welcome;
    std::function<void()> aboutAction;
    std::function<bool()> workspaceShouldClose;
    MenuBar menuBar;
    Window* welcomeWindow = nullptr;
    Window* workspaceWindow = nullptr;
    Window* aboutWindow = nullptr;
    ToolView* editor = nullptr;

private:
    EditorServices services_;
};
