// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/app/AppDelegate.h"

#include "editor/ToolView.h"

#include <utility>

namespace {

// Decides what happens at start-up, on opening files, on closing and on quitting, leaving toolkit
// work to the platform and document work to the one Workbench. Files that arrive before launching
// has finished wait in pending_; later ones go through showMain straight to the Workbench. Closing
// the workspace and quitting share mayDiscard, which remembers the revision the user agreed to
// drop. Menu and window actions are built on weak_from_this, so a shared_ptr must already own the
// delegate when they are made.
std::string named(std::string_view prefix) {
    return std::string(prefix) + std::string(ToolView::name);
}

MenuItem responderItem(std::string title, std::string actionName, char key) {
    MenuItem item;
    item.title = std::move(title);
    // Must come before actionName is moved into the item, after which the string's content is
    // unspecified.
    item.responder = responderAction(actionName);
    item.actionName = std::move(actionName);
    item.key = key;
    return item;
}

MenuItem delegateItem(std::string title, std::string actionName, char key, std::function<void()> action) {
    MenuItem item;
    item.title = std::move(title);
    item.actionName = std::move(actionName);
    item.key = key;
    item.action = std::move(action);
    return item;
}

}  // namespace

std::shared_ptr<AppDelegate> AppDelegate::make(AppPlatform& platform, Dispatcher& dispatcher,
                                               Background& background, FilePanels& panels,
                                               std::optional<std::string> shortVersion) {
    // make_shared needs a public constructor; the Token parameter is of a private type that code
    // outside the class cannot name.
    return std::make_shared<AppDelegate>(Token{}, platform, dispatcher, background, panels,
                                         std::move(shortVersion));
}

AppDelegate::AppDelegate(Token, AppPlatform& platform, Dispatcher& dispatcher, Background& background,
                         FilePanels& panels, std::optional<std::string> shortVersion)
    : platform_(platform),
      workbench_(dispatcher, background, panels),
      version_(shortVersion && !shortVersion->empty() ? std::move(*shortVersion)
                                                      : std::string(fallbackVersion)) {}

// The windows go first: the workspace's editor and the welcome view still reach the workbench and the
// welcome state while they are taken down.
AppDelegate::~AppDelegate() {
    // In the body all members are still alive. Left to member destruction, the windows would go
    // only after version_, pending_ and terminationWatch_, which are declared later.
    welcome_.reset();
    about_.reset();
    main_.reset();
}

void AppDelegate::willFinishLaunching() {
    setUpMenus();
    presentWelcome();
}

void AppDelegate::didFinishLaunching() {
    // Set before pending_ is emptied: openURLs tests this flag, so files arriving from here on go
    // straight to the workspace and are not left in a list that is no longer read.
    welcomeState_.setReady(true);
    if (!pending_.empty()) {
        // Takes the files and leaves pending_ empty before the window and the Workbench are
        // called.
        const std::vector<std::filesystem::path> files = std::exchange(pending_, {});
        showMain();
        workbench_.open(files);
    } else {
        presentWelcome();
    }
    platform_.activate();
}

void AppDelegate::openURLs(const std::vector<std::filesystem::path>& files) {
    if (!welcomeState_.ready()) {
        pending_.insert(pending_.end(), files.begin(), files.end());
        return;
    }
    showMain();
    workbench_.open(files);
}

bool AppDelegate::reopen(bool hasVisibleWindows) {
    if (hasVisibleWindows) {
        platform_.activate();
    } else if (main_) {
        showMain();
    } else {
        presentWelcome();
    }
    return true;
}

bool AppDelegate::shouldTerminate() {
    // Tested before mayDiscard, so no question is put while a job runs.
    if (!workbench_.busy()) {
        return mayDiscard();
    }
    if (main_) {
        main_->bringToFront();
    }
    platform_.beep();
    return false;
}

void AppDelegate::requestTermination() {
    if (shouldTerminate()) {
        platform_.terminate();
    }
}

void AppDelegate::lastWindowClosed() {
    if (shouldTerminateAfterLastWindowClosed()) {
        requestTermination();
    }
}

void AppDelegate::terminateOnRequest() {
    // The system is ending the program (a logout, a kill): closing asks nothing.
    endRequested_ = true;
    // Also serves a repeated request: if the job has ended by then, it terminates at once,
    // whatever terminating_ says.
    if (!workbench_.busy()) {
        platform_.terminate();
        return;
    }
    // A second request during the wait must not replace the subscription or cancel again.
    if (terminating_) {
        return;
    }
    terminating_ = true;
    // Subscribed before cancelJob, so that a job which stops during that call is noticed too.
    terminationWatch_ = workbench_.observers().subscribe([this] {
        if (!workbench_.busy()) {
            terminationWatch_.reset();
            platform_.terminate();
        }
    });
    workbench_.cancelJob();
}

bool AppDelegate::workspaceShouldClose() {
    if (workbench_.busy()) {
        platform_.beep();
        return false;
    }
    return mayDiscard();
}

bool AppDelegate::mayDiscard() {
    const ToolView* tool = main_ ? main_->editor() : nullptr;
    // Each test alone lets the document go without a question. discarded_ holds one revision:
    // after Discard at revision A the next call passes, but an edit that gives revision B no
    // longer matches and is asked about again. An empty discarded_ equals no revision.
    if (!tool || !tool->unsaved() || discarded_ == tool->revision() || endRequested_) {
        return true;
    }
    // Closing or quitting can be requested again while ask waits for its answer; the inner call is
    // refused here, so questions do not stack up.
    if (asking_) {
        return false;
    }
    // Kept as a copy to compare after the wait. Asked at revision A and found at B, the result is
    // false even if the user chose Discard, and discarded_ stays unchanged.
    const Uuid revision = tool->revision();
    main_->bringToFront();
    asking_ = true;
    const bool discard = platform_.ask(std::string(discardQuestion), std::string(discardAction));
    asking_ = false;
    // The question waited for the user; what arrived meanwhile (a job, another change) was not asked about.
    if (discard && (workbench_.busy() || tool->revision() != revision)) {
        return false;
    }
    if (discard) {
        // Closing the last window quits next, and would otherwise ask about the same state again.
        discarded_ = revision;
    }
    return discard;
}

void AppDelegate::setUpMenus() {
    platform_.installMenuBar(menuBar());
}

void AppDelegate::presentWelcome() {
    if (!welcome_) {
        welcome_ = platform_.makeWelcome(welcomeState_, version_, welcomeActions());
    }
    welcome_->bringToFront();
}

AppWindow& AppDelegate::workspaceWindow() {
    if (!main_) {
        // The window is owned by the delegate, so a strong pointer in its close callback would
        // form a cycle. When lock() fails, as it already does while the destructor runs, the
        // callback allows closing.
        main_ = platform_.makeWorkspace(workbench_, aboutAction(), [weak = weak_from_this()] {
            const std::shared_ptr<AppDelegate> self = weak.lock();
            return !self || self->workspaceShouldClose();
        });
    }
    return *main_;
}

void AppDelegate::showMain() {
    // Shown before the welcome window is hidden, so the hand-over has no moment with neither in
    // front.
    workspaceWindow().bringToFront();
    if (welcome_) {
        welcome_->orderOut();
    }
}

void AppDelegate::openFiles() {
    const std::optional<std::vector<std::filesystem::path>> files = workbench_.pickURLs();
    // Returning before showMain leaves the windows as they were and does not make a workspace for
    // nothing.
    if (!files) {
        return;
    }
    showMain();
    workbench_.open(*files);
}

void AppDelegate::showAbout() {
    if (!about_) {
        about_ = platform_.makeAbout(version_);
    }
    about_->bringToFront();
}

// Binds a member function to a weak pointer. While the action runs, the locked pointer keeps the
// delegate alive, even if the call drops its last other owner.
std::function<void()> AppDelegate::weakly(void (AppDelegate::*body)()) {
    return [weak = weak_from_this(), body] {
        if (const std::shared_ptr<AppDelegate> self = weak.lock()) {
            ((*self).*body)();
        }
    };
}

MenuBar AppDelegate::menuBar() {
    Menu application{std::string(ToolView::name), {}, false};
    application.items = {
        delegateItem(named("About "), "showAbout", 0, weakly(&AppDelegate::showAbout)),
        MenuItem{},
        responderItem(named("Hide "), "hide:", 'h'),
        responderItem(named("Quit "), "terminate:", 'q'),
    };

    Menu file{"File", {}, false};
    file.items = {
        delegateItem("Open…", "openFiles", 'o', weakly(&AppDelegate::openFiles)),
        responderItem("Close Window", "performClose:", 'w'),
    };

    struct EditEntry {
        const char* title;
        const char* action;
        char key;
    };
    static constexpr EditEntry editEntries[] = {{"Cut", "cut:", 'x'},
                                                {"Copy", "copy:", 'c'},
                                                {"Paste", "paste:", 'v'},
                                                {"Select All", "selectAll:", 'a'}};
    Menu edit{"Edit", {}, false};
    MenuItem undo = responderItem("Undo", "undo:", 'z');
    // A function rather than a fixed value, so each call reads the editor's present title and
    // whether a step exists.
    undo.state = [weak = weak_from_this()] {
        const std::shared_ptr<AppDelegate> self = weak.lock();
        return self ? self->undoState() : MenuItemState{"Undo", false};
    };
    MenuItem redo = responderItem("Redo", "redo:", 0);
    // The main key is 0, so Redo's shortcuts come from these two alone.
    redo.otherKeys = {"Ctrl+Shift+Z", "Ctrl+Y"};
    redo.state = [weak = weak_from_this()] {
        const std::shared_ptr<AppDelegate> self = weak.lock();
        return self ? self->redoState() : MenuItemState{"Redo", false};
    };
    edit.items = {std::move(undo), std::move(redo), MenuItem{}};
    // Appended after the empty item, giving Undo, Redo, the empty item, Cut, Copy, Paste, Select
    // All.
    for (const EditEntry& entry : editEntries) {
        edit.items.push_back(responderItem(entry.title, entry.action, entry.key));
    }

    Menu window{"Window", {}, true};
    window.items = {
        responderItem("Minimize", "performMiniaturize:", 'm'),
        delegateItem(std::string(ToolView::name), "showMain", 0, weakly(&AppDelegate::showMain)),
        delegateItem("Welcome Screen", "presentWelcome", 0, weakly(&AppDelegate::presentWelcome)),
    };

    return {std::move(application), std::move(file), std::move(edit), std::move(window)};
}

void AppDelegate::undo() {
    // Null both before the workspace is made and when it has no editor; either way nothing
    // happens.
    if (ToolView* tool = main_ ? main_->editor() : nullptr) {
        tool->undo();
    }
}

void AppDelegate::redo() {
    if (ToolView* tool = main_ ? main_->editor() : nullptr) {
        tool->redo();
    }
}

MenuItemState AppDelegate::undoState() const {
    const ToolView* tool = main_ ? main_->editor() : nullptr;
    // With an editor, the title is the editor's own even when the entry is disabled; the plain
    // "Undo" is only for having none.
    return tool ? MenuItemState{tool->undoTitle(), tool->canUndo()} : MenuItemState{"Undo", false};
}

MenuItemState AppDelegate::redoState() const {
    const ToolView* tool = main_ ? main_->editor() : nullptr;
    return tool ? MenuItemState{tool->redoTitle(), tool->canRedo()} : MenuItemState{"Redo", false};
}

WelcomeActions AppDelegate::welcomeActions() {
    WelcomeActions actions;
    actions.open = weakly(&AppDelegate::openFiles);
    actions.continueToWorkspace = weakly(&AppDelegate::showMain);
    // Written out because weakly binds only functions without arguments. It does not test ready(),
    // so files given here skip pending_.
    actions.importFiles = [weak = weak_from_this()](const std::vector<std::filesystem::path>& files) {
        if (const std::shared_ptr<AppDelegate> self = weak.lock()) {
            self->showMain();
            self->workbench_.open(files);
        }
    };
    return actions;
}

std::function<void()> AppDelegate::aboutAction() {
    return weakly(&AppDelegate::showAbout);
}
