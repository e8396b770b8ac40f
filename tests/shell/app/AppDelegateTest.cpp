// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/app/AppDelegate.h"

#include "encoder/Cancellation.h"
#include "tests/media/MediaFakes.h"
#include "tests/shell/app/FakePlatform.h"
#include "tests/core/ScratchFolder.h"
#include "tests/support/Fakes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <vector>

using std::filesystem::path;
using testing::ElementsAre;
using Log = std::vector<std::string>;
using Paths = std::vector<path>;

namespace {

// Drives an application delegate through launch, file opening, closing and quitting against a fake
// platform, whose log records window changes, questions, beeps and termination in order. Files
// travel from the delegate's pending list to the Workbench and on to the editor, which imports
// them as background work. Jobs and the callbacks they post wait in queues until settle() drains
// them, so a test can look at the busy state in between. Most checks clear the log just before the
// action under test, because it keeps growing otherwise.
class AppDelegateTest : public testing::Test, protected FakeDesktop {
protected:
    mediafakes::FakeServices media;
    // Members are built in the order of declaration: the platform takes its services from media,
    // and the delegate below takes the platform. Moving one of them up would hand out something
    // not yet constructed.
    FakePlatform platform{editorServices(media.services)};
    std::shared_ptr<AppDelegate> app = AppDelegate::make(platform, dispatcher, background, panels, "1.1.0");

    // A still image the fake decoder knows, under /in.
    path still(const std::string& name) {
        // The image is registered under the same path string that is returned, so the result can
        // go straight into an import.
        mediafakes::FakeImage image;
        image.properties = ImageProperties{40, 30, std::nullopt};
        image.uprightWidth = 40;
        image.uprightHeight = 30;
        const path file = "/in/" + name;
        media.images.files[file.string()] = image;
        return file;
    }

    // Runs background work and what it posts back until nothing is left.
    void settle() {
        // Because || stops at the first true operand, callbacks are dispatched only when no
        // background work was run in that round. A callback may queue more work, which is why both
        // queues have to come up empty before the loop ends.
        while (background.runNext() || dispatcher.runAll() > 0) {
        }
    }

    void launch() {
        // Both launch steps are needed: files opened between them are held back, and the welcome
        // window is not ready until the second. The log is cleared afterwards so that a test sees
        // just its own events.
        app->willFinishLaunching();
        app->didFinishLaunching();
        platform.log.clear();
    }

    // Starts a job that runs until settle().
    void startJob() {
        // The workspace has to be shown first, since the import goes through its editor.
        app->showMain();
        platform.editor->importFiles({still("busy.png")});
        // A fatal assertion in a helper returns from the helper alone; the calling test would
        // still go on.
        ASSERT_TRUE(app->workbench().busy());
        platform.log.clear();
    }

    // The file names of the editor's frames, in order.
    std::vector<std::string> frameNames() const {
        std::vector<std::string> names;
        for (const GIFFrame& frame : platform.editor->frames()) {
            names.push_back(frame.url.filename().string());
        }
        return names;
    }
};

TEST_F(AppDelegateTest, StartsWithTheMenusAndAStartingWelcomeWindowThenMakesItReady) {
    app->willFinishLaunching();
    EXPECT_THAT(platform.log, ElementsAre("menus", "welcome.front"));
    ASSERT_NE(platform.welcomeState, nullptr);
    EXPECT_FALSE(platform.welcomeState->ready());
    EXPECT_EQ(platform.welcomeVersion, "1.1.0");

    // The second step brings the welcome window forward again, now ready, and then activates the
    // program. With no files waiting, no workspace is made.
    app->didFinishLaunching();
    EXPECT_TRUE(app->welcomeState().ready());
    EXPECT_THAT(platform.log, ElementsAre("menus", "welcome.front", "welcome.front", "activate"));
    EXPECT_EQ(platform.workspacesMade, 0);
    EXPECT_EQ(app->mainWindow(), nullptr);
}

TEST_F(AppDelegateTest, FilesOpenedBeforeLaunchFinishesStartTheWorkspaceWithThemInArrivalOrder) {
    const path a = still("a.png");
    const path b = still("b.png");
    const path c = still("c.png");
    app->willFinishLaunching();
    // Two separate requests, so that the check covers appending to the list as well as the order
    // within one request.
    app->openURLs({a});
    app->openURLs({b, c});
    EXPECT_EQ(app->pending(), (Paths{a, b, c}));
    EXPECT_EQ(platform.workspacesMade, 0) << "nothing opens before launching has finished";

    platform.log.clear();
    app->didFinishLaunching();
    // Waiting files change what the second launch step does: the workspace comes up and the
    // welcome window goes out, instead of the welcome window coming forward again.
    EXPECT_THAT(platform.log, ElementsAre("workspace.front", "welcome.out", "activate"));
    EXPECT_TRUE(app->pending().empty());
    EXPECT_TRUE(app->workbench().pending().empty()) << "the editor took the files";
    EXPECT_FALSE(platform.welcomeWindow->shown);

    settle();
    EXPECT_THAT(frameNames(), ElementsAre("a.png", "b.png", "c.png"));
}

TEST_F(AppDelegateTest, FilesWaitInTheWorkbenchUntilTheEditorRegisters) {
    launch();
    // A workspace whose editor is not on screen yet: the Workbench keeps the files for it.
    AppWindow& workspace = app->workspaceWindow();
    EXPECT_EQ(platform.log, Log{}) << "workspaceWindow makes the window without showing it";
    // This list belongs to the Workbench, not to the delegate. Files reach it directly here, and
    // with no editor registered they stay there.
    app->workbench().open({still("x.png"), still("y.png")});
    EXPECT_EQ(app->workbench().pending().size(), 2U);

    // Showing the window is what puts the editor on screen; it then takes the waiting files, and
    // settle() completes their import.
    workspace.bringToFront();
    EXPECT_TRUE(app->workbench().pending().empty());
    settle();
    EXPECT_THAT(frameNames(), ElementsAre("x.png", "y.png"));
}

TEST_F(AppDelegateTest, AnOpenRequestAfterLaunchHidesTheWelcomeWindowAndImports) {
    launch();
    ASSERT_TRUE(platform.welcomeWindow->shown);
    // Once launching has finished the delegate passes files on at once, so its own pending list is
    // empty straight after the call.
    app->openURLs({still("late.png")});
    EXPECT_THAT(platform.log, ElementsAre("workspace.front", "welcome.out"));
    EXPECT_TRUE(app->pending().empty());
    settle();
    EXPECT_THAT(frameNames(), ElementsAre("late.png"));
}

TEST_F(AppDelegateTest, ReopenFollowsVisibleWindowsThenTheWorkspaceThenTheWelcomeWindow) {
    struct Case {
        const char* name;
        bool workspaceMade;
        bool visibleWindows;
        Log log;
    };
    // Visible windows take precedence: the first two rows expect the same log whether or not a
    // workspace exists. The workspace matters just when nothing is visible.
    const std::vector<Case> cases{
        {"visible windows only come forward", true, true, {"activate"}},
        {"visible welcome only comes forward", false, true, {"activate"}},
        {"hidden workspace comes back", true, false, {"workspace.front", "welcome.out"}},
        {"no workspace yet: the welcome window", false, false, {"welcome.front"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new platform and delegate for each row, since a workspace made for one row would still
        // exist in the next.
        FakePlatform fresh{editorServices(media.services)};
        auto delegate = AppDelegate::make(fresh, dispatcher, background, panels, std::nullopt);
        delegate->willFinishLaunching();
        delegate->didFinishLaunching();
        if (c.workspaceMade) {
            delegate->showMain();
        }
        fresh.log.clear();
        EXPECT_TRUE(delegate->reopen(c.visibleWindows));
        EXPECT_EQ(fresh.log, c.log);
    }
}

TEST_F(AppDelegateTest, ClosingTheWorkspaceAndQuittingAreRefusedWithABeepWhileAJobRuns) {
    launch();
    startJob();

    ASSERT_TRUE(platform.workspaceShouldClose);
    // This is the callback the platform received for the workspace window. Returning false keeps
    // the window open.
    EXPECT_FALSE(platform.workspaceShouldClose());
    EXPECT_THAT(platform.log, ElementsAre("beep"));

    platform.log.clear();
    // Hides the workspace so that the quit request has something to bring back. The log is cleared
    // after it, leaving the request's own entries.
    platform.workspaceWindow->orderOut();
    platform.log.clear();
    app->requestTermination();
    EXPECT_THAT(platform.log, ElementsAre("workspace.front", "beep"))
        << "the running job is brought into view";
    EXPECT_TRUE(platform.workspaceWindow->shown);

    platform.log.clear();
    app->lastWindowClosed();
    EXPECT_THAT(platform.log, ElementsAre("workspace.front", "beep"));
    EXPECT_TRUE(app->workbench().busy()) << "nothing is cancelled";

    settle();
    ASSERT_FALSE(app->workbench().busy());
    // With the job finished, the refusal gives way to the question about unsaved frames. The close
    // asks and gets a yes, and the two quit requests after it rely on that answer, so three calls
    // leave one question and one termination in the log.
    platform.log.clear();
    platform.answer = true;
    EXPECT_TRUE(platform.workspaceShouldClose());
    EXPECT_TRUE(app->shouldTerminate());
    app->requestTermination();
    EXPECT_THAT(platform.log,
                ElementsAre("workspace.front", "ask: Discard this animation? / Discard", "terminate"))
        << "the imported frames were never saved";
}

TEST_F(AppDelegateTest, ClosingOrQuittingAsksBeforeDroppingUnsavedFramesAndCancelKeepsThem) {
    launch();
    app->showMain();
    platform.editor->importFiles({still("a.png")});
    settle();
    ASSERT_TRUE(platform.editor->unsaved());

    // Closing and quitting must behave alike, so both run through the same checks. A false result
    // means the request was refused.
    struct Row {
        const char* what;
        std::function<bool()> request;
    };
    const std::vector<Row> rows{
        {"closing the workspace", [this] { return platform.workspaceShouldClose(); }},
        {"quitting", [this] { return app->shouldTerminate(); }},
    };
    for (const Row& row : rows) {
        // The previous row brought the workspace forward, so it is hidden again to give both rows
        // the same start.
        platform.workspaceWindow->orderOut();
        platform.log.clear();
        // A false answer stands for Cancel. It must refuse the request and leave the frame in
        // place.
        platform.answer = false;
        EXPECT_FALSE(row.request()) << row.what;
        EXPECT_THAT(platform.log, ElementsAre("workspace.front", "ask: Discard this animation? / Discard"))
            << row.what << ": the work is brought into view and asked about";
        EXPECT_EQ(platform.editor->frames().size(), 1u);
    }
    platform.log.clear();
    // A Cancel is not remembered: both calls ask anew, and neither logs a termination.
    app->requestTermination();
    app->lastWindowClosed();
    EXPECT_THAT(platform.log, ElementsAre("workspace.front", "ask: Discard this animation? / Discard",
                                          "workspace.front", "ask: Discard this animation? / Discard"))
        << "Cancel does not terminate";
}

TEST_F(AppDelegateTest, DiscardIsAskedOnceForTheSameStateAndAgainAfterAnEdit) {
    launch();
    app->showMain();
    platform.editor->importFiles({still("a.png")});
    settle();
    platform.answer = true;
    platform.log.clear();

    // Ctrl+W on the only window: the close asks, and the quit that follows does not ask again.
    EXPECT_TRUE(platform.workspaceShouldClose());
    app->lastWindowClosed();
    EXPECT_THAT(platform.log,
                ElementsAre("workspace.front", "ask: Discard this animation? / Discard", "terminate"));

    // The earlier yes covered the state at that moment. Changing a setting is enough to void it,
    // even though the frames are the same, so the question returns and the false answer now
    // refuses.
    platform.editor->setDither(true);
    platform.log.clear();
    platform.answer = false;
    EXPECT_FALSE(app->shouldTerminate()) << "a later change is work again";
    EXPECT_THAT(platform.log, ElementsAre("workspace.front", "ask: Discard this animation? / Discard"));
}

TEST_F(AppDelegateTest, NothingIsAskedWithoutFramesOrAfterASave) {
    launch();
    app->showMain();
    platform.log.clear();
    EXPECT_TRUE(platform.workspaceShouldClose()) << "an empty workspace";
    EXPECT_TRUE(app->shouldTerminate());

    platform.editor->importFiles({still("a.png")});
    settle();
    // The export gets a scratch folder as its target, and the panel's answer has to be set before
    // exportGIF() asks for it.
    ScratchFolder folder;
    panels.save = folder / "Animation.gif";
    platform.editor->exportGIF(false);
    settle();
    app->workbench().dismissSheet();
    // The calls below must leave the log empty: with the export done, the same frames that would
    // otherwise raise the question no longer count as unsaved.
    platform.log.clear();
    EXPECT_TRUE(platform.workspaceShouldClose());
    EXPECT_TRUE(app->shouldTerminate());
    EXPECT_TRUE(platform.log.empty());
}

TEST_F(AppDelegateTest, DiscardCountsOnlyForTheStateThatWasAskedAbout) {
    launch();
    app->showMain();
    platform.editor->importFiles({still("a.png")});
    settle();
    platform.answer = true;
    // Each action runs while the question is still open, so the state that was asked about is no
    // longer the one that would be dropped.
    struct Row {
        const char* what;
        std::function<void()> meanwhile;
    };
    const std::vector<Row> rows{
        {"a change", [this] { platform.editor->setSpeed(3); }},
        {"an import", [this] { app->openURLs({still("b.png")}); }},
    };
    for (const Row& row : rows) {
        // The answer is yes in both rows, yet the close is refused because the hook changed the
        // work before the answer came back.
        platform.onAsk = row.meanwhile;
        EXPECT_FALSE(platform.workspaceShouldClose()) << row.what << " arrived while the question was open";
        // Finishes the import that the second row starts.
        settle();
    }
}

TEST_F(AppDelegateTest, AQuestionAskedWhileOneIsOpenIsRefused) {
    launch();
    app->showMain();
    platform.editor->importFiles({still("a.png")});
    settle();
    // Left empty until the hook runs. An empty optional does not equal false, so the comparison
    // below also fails if the nested request never took place.
    std::optional<bool> inner;
    platform.onAsk = [this, &inner] {
        // The hook removes itself first; a nested question would otherwise run it again and
        // recurse.
        platform.onAsk = nullptr;
        inner = app->shouldTerminate();
    };
    platform.answer = true;
    platform.log.clear();
    // Refusing the nested request does not disturb the outer one, which still gets its yes. The
    // count below shows that a single question was put.
    EXPECT_TRUE(platform.workspaceShouldClose());
    EXPECT_EQ(inner, false);
    EXPECT_EQ(std::count(platform.log.begin(), platform.log.end(), "ask: Discard this animation? / Discard"),
              1);
}

TEST_F(AppDelegateTest, QuittingWhileIdleOrAfterTheLastWindowClosesTerminates) {
    launch();
    EXPECT_TRUE(app->shouldTerminateAfterLastWindowClosed());
    // With no job and no frames there is nothing to ask about, so termination follows directly.
    app->lastWindowClosed();
    EXPECT_THAT(platform.log, ElementsAre("terminate"));
}

TEST_F(AppDelegateTest, ATerminationRequestCancelsTheJobAndTerminatesOnceItHasStopped) {
    launch();
    app->terminateOnRequest();
    EXPECT_THAT(platform.log, ElementsAre("terminate")) << "idle: at once";

    platform.log.clear();
    bool cancelled = false;
    // The work does not start until settle(), so both termination requests below arrive while it
    // is still queued. It stores the cancellation state before calling checkCancellation(), so the
    // value is recorded however the work ends.
    app->workbench().perform(
        "Work",
        [&cancelled](const ProgressReporter&) {
            cancelled = cancellationRequested();
            checkCancellation();
            return 0;
        },
        [](int) {});
    ASSERT_TRUE(app->workbench().busy());
    app->terminateOnRequest();
    // A repeated request must not add a second termination: the log holds one entry after the job
    // has stopped.
    app->terminateOnRequest();
    EXPECT_TRUE(platform.log.empty()) << "no beep, and not before the job has stopped";
    settle();
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(app->workbench().busy());
    EXPECT_THAT(platform.log, ElementsAre("terminate"));
}

TEST_F(AppDelegateTest, ATerminationRequestClosesUnsavedFramesWithoutAsking) {
    launch();
    app->showMain();
    platform.editor->importFiles({still("a.png")});
    settle();
    ASSERT_TRUE(platform.editor->unsaved());
    platform.log.clear();
    // Unlike requestTermination(), this path does not ask about unsaved frames, and the close that
    // follows is allowed without a question too.
    app->terminateOnRequest();
    EXPECT_TRUE(platform.workspaceShouldClose()) << "the close that the quit makes";
    EXPECT_THAT(platform.log, ElementsAre("terminate"));
}

TEST_F(AppDelegateTest, QuitWhileBusyWithoutAWorkspaceOnlyBeeps) {
    launch();
    // A job that did not come from the workspace (there is none yet).
    app->workbench().perform(
        "Work", [](const ProgressReporter&) { return 0; }, [](int) {});
    ASSERT_TRUE(app->workbench().busy());
    platform.log.clear();
    // A refusal normally brings the workspace forward before the beep. Here there is none, and the
    // delegate must not make one just to show the refusal, hence the zero count below.
    EXPECT_FALSE(app->shouldTerminate());
    EXPECT_THAT(platform.log, ElementsAre("beep"));
    EXPECT_EQ(platform.workspacesMade, 0);
    // Drains the queued job before the fixture is torn down.
    settle();
}

TEST_F(AppDelegateTest, EachWindowIsMadeOnceAndReused) {
    launch();
    // The calls alternate between windows, so that reuse is checked after another window has come
    // forward as well as on a direct repeat.
    app->showMain();
    app->presentWelcome();
    app->showMain();
    app->showAbout();
    app->showAbout();
    app->presentWelcome();
    EXPECT_EQ(platform.welcomesMade, 1);
    EXPECT_EQ(platform.workspacesMade, 1);
    EXPECT_EQ(platform.aboutsMade, 1);
    EXPECT_EQ(platform.aboutVersion, "1.1.0");
    // Compares addresses: workspaceWindow() makes the window on first use and afterwards hands out
    // the one that mainWindow() points to.
    EXPECT_EQ(&app->workspaceWindow(), app->mainWindow());
}

TEST_F(AppDelegateTest, TheWelcomeScreenComesBackReadyWithoutHidingTheWorkspace) {
    launch();
    app->showMain();
    platform.log.clear();
    app->presentWelcome();
    // One entry is expected. Opening files sends the welcome window out, but showing the welcome
    // window leaves the workspace where it is.
    EXPECT_THAT(platform.log, ElementsAre("welcome.front"));
    EXPECT_TRUE(platform.workspaceWindow->shown);
    EXPECT_TRUE(platform.welcomeState->ready());
}

TEST_F(AppDelegateTest, OpenShowsThePanelAndOpensWhatItGivesInTheWorkspace) {
    launch();
    // No value stands for a cancelled panel. It still counts as shown, but nothing is opened.
    panels.files = std::nullopt;
    app->openFiles();
    EXPECT_EQ(panels.filesShown, 1);
    EXPECT_EQ(platform.log, Log{}) << "a cancelled panel changes no window";

    panels.files = Paths{still("p.png"), still("q.png")};
    platform.welcome.open();  // the welcome screen's button is the same action
    EXPECT_THAT(platform.log, ElementsAre("workspace.front", "welcome.out"));
    settle();
    EXPECT_THAT(frameNames(), ElementsAre("p.png", "q.png"));

    // The counter stands at two by now, one cancelled panel and one that gave files. It must stay
    // there, since openFiles() does nothing while a job is running, not even beep.
    startJob();
    app->openFiles();
    EXPECT_EQ(panels.filesShown, 2) << "no panel while a job runs";
    EXPECT_EQ(platform.log, Log{});
    settle();
}

TEST_F(AppDelegateTest, WelcomeActionsLeadToTheWorkspace) {
    launch();
    // Continuing without files gives the same window changes as an import does, but leaves the
    // editor empty.
    platform.welcome.continueToWorkspace();
    EXPECT_THAT(platform.log, ElementsAre("workspace.front", "welcome.out"));
    EXPECT_TRUE(platform.editor->frames().empty());

    app->presentWelcome();
    platform.log.clear();
    // Files dropped on the welcome screen take the same route as opened ones and end up as frames.
    platform.welcome.importFiles({still("dropped.png")});
    EXPECT_THAT(platform.log, ElementsAre("workspace.front", "welcome.out"));
    settle();
    EXPECT_THAT(frameNames(), ElementsAre("dropped.png"));

    platform.log.clear();
    platform.aboutAction();
    EXPECT_THAT(platform.log, ElementsAre("about.front"));
}

TEST_F(AppDelegateTest, ActionsHandedOutDoNothingOnceTheDelegateIsGone) {
    launch();
    app->showMain();
    // Copies of the callbacks are kept, as windows and menus would hold them, and called after the
    // delegate has been released. They must notice that it is gone instead of using it.
    WelcomeActions welcome = platform.welcome;
    std::function<void()> about = platform.aboutAction;
    std::function<bool()> shouldClose = platform.workspaceShouldClose;
    MenuBar bar = platform.menuBar;
    app.reset();
    platform.log.clear();

    welcome.open();
    welcome.continueToWorkspace();
    welcome.importFiles({"/in/x.png"});
    about();
    for (const Menu& menu : bar) {
        for (const MenuItem& item : menu.items) {
            // Separators and items meant for the responder carry no action, and calling an empty
            // std::function throws.
            if (item.action) {
                item.action();
            }
        }
    }
    // With no delegate left to object, the close is allowed; a refusal would leave a window that
    // cannot be closed.
    EXPECT_TRUE(shouldClose());
    EXPECT_EQ(platform.log, Log{});
    EXPECT_EQ(panels.filesShown, 0);
}

TEST_F(AppDelegateTest, TheMenuBarHasItsItemsKeysAndTargets) {
    app->willFinishLaunching();
    // One menu item in flat form, together with its menu's title. A key of 0 means no shortcut, an
    // empty title marks a separator, and the last field tells whether the item carries an action
    // of its own.
    struct Row {
        std::string menu;
        std::string title;
        std::string action;
        char key;
        bool delegate;
    };
    const std::vector<Row> expected{
        {"OrviGIF", "About OrviGIF", "showAbout", 0, true},
        {"OrviGIF", "", "", 0, false},
        {"OrviGIF", "Hide OrviGIF", "hide:", 'h', false},
        {"OrviGIF", "Quit OrviGIF", "terminate:", 'q', false},
        {"File", "Open…", "openFiles", 'o', true},
        {"File", "Close Window", "performClose:", 'w', false},
        {"Edit", "Undo", "undo:", 'z', false},
        {"Edit", "Redo", "redo:", 0, false},
        {"Edit", "", "", 0, false},
        {"Edit", "Cut", "cut:", 'x', false},
        {"Edit", "Copy", "copy:", 'c', false},
        {"Edit", "Paste", "paste:", 'v', false},
        {"Edit", "Select All", "selectAll:", 'a', false},
        {"Window", "Minimize", "performMiniaturize:", 'm', false},
        {"Window", "OrviGIF", "showMain", 0, true},
        {"Window", "Welcome Screen", "presentWelcome", 0, true},
    };
    std::vector<Row> actual;
    for (const Menu& menu : platform.menuBar) {
        EXPECT_EQ(menu.windowsMenu, menu.title == "Window") << menu.title;
        for (const MenuItem& item : menu.items) {
            actual.push_back({menu.title, item.title, item.actionName, item.key, bool(item.action)});
            if (!item.separator()) {
                // Two bools that differ mean exactly one is set: an item has either its own action
                // or a responder, never both and never neither.
                EXPECT_NE(bool(item.action), item.responder.has_value())
                    << item.title << ": either the delegate or what is in front";
            }
        }
    }
    // Fatal, because the loop below indexes both lists by the expected size.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].title);
        EXPECT_EQ(actual[i].menu, expected[i].menu);
        EXPECT_EQ(actual[i].title, expected[i].title);
        EXPECT_EQ(actual[i].action, expected[i].action);
        EXPECT_EQ(actual[i].key, expected[i].key);
        EXPECT_EQ(actual[i].delegate, expected[i].delegate);
    }

    // The delegate's items run its operations.
    platform.log.clear();
    // Fourth menu, third item: "Welcome Screen" in the Window menu. Reordering the menus means
    // changing these indices as well.
    platform.menuBar[3].items[2].action();
    EXPECT_THAT(platform.log, ElementsAre("welcome.front"));
}

TEST_F(AppDelegateTest, ResponderActionsResolveByName) {
    EXPECT_EQ(responderAction("terminate:"), ResponderAction::terminate);
    EXPECT_EQ(responderAction("selectAll:"), ResponderAction::selectAll);
    EXPECT_EQ(responderAction("undo:"), ResponderAction::undo);
    EXPECT_EQ(responderAction("redo:"), ResponderAction::redo);
    // The whole name has to match, including the colon. Names of the delegate's own actions, such
    // as showAbout, are not responder actions and give no value.
    EXPECT_EQ(responderAction("selectAll"), std::nullopt);
    EXPECT_EQ(responderAction("showAbout"), std::nullopt);
}

TEST_F(AppDelegateTest, TheVersionFallsBackWhenTheProgramCarriesNone) {
    // A missing version and an empty one both fall back to 1.1, while a given one is passed
    // through unchanged.
    for (const auto& [given, shown] : std::vector<std::pair<std::optional<std::string>, std::string>>{
             {std::nullopt, "1.1"}, {std::string(), "1.1"}, {std::string("2.3.4"), "2.3.4"}}) {
        // The delegate is not launched here: version() has its value as soon as make() returns.
        auto delegate = AppDelegate::make(platform, dispatcher, background, panels, given);
        EXPECT_EQ(delegate->version(), shown);
    }
}

}  // namespace
