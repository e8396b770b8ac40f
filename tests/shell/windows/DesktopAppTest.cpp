// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/ToolView.h"
#include "style/OrviButton.h"
#include "shell/windows/AboutWindow.h"
#include "shell/windows/JobSheet.h"
#include "shell/windows/MenuActions.h"
#include "shell/windows/QuestionDialog.h"
#include "shell/windows/WelcomeView.h"
#include "shell/windows/WelcomeWindow.h"
#include "shell/windows/WorkspaceHeader.h"
#include "shell/windows/WorkspaceView.h"
#include "shell/windows/WorkspaceWindow.h"
#include "tests/shell/windows/WindowFixture.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gmock/gmock.h>

using testing::ElementsAre;

namespace {

// Lists menu entries by their text, with "-" for a separator, so that a whole menu can be compared
// at once.
QStringList titles(const QList<QAction*>& actions) {
    QStringList result;
    for (const QAction* action : actions) {
        result << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    return result;
}

TEST_F(AppWindowTest, StartsOnTheWelcomeWindowWhichShowsItsButtonsOnceLaunched) {
    app->willFinishLaunching();
    QCoreApplication::processEvents();
    WelcomeWindow* welcome = platform.welcome();
    ASSERT_NE(welcome, nullptr);
    EXPECT_TRUE(welcome->isVisible());
    // The two parts take turns: `starting()` shows until didFinishLaunching() and `buttons()` from
    // then on.
    EXPECT_TRUE(welcome->view()->starting()->isVisible());
    EXPECT_FALSE(welcome->view()->buttons()->isVisible());

    app->didFinishLaunching();
    EXPECT_FALSE(welcome->view()->starting()->isVisible());
    EXPECT_TRUE(welcome->view()->buttons()->isVisible());
    EXPECT_EQ(platform.workspace(), nullptr) << "the workspace is made on first need";
}

TEST_F(AppWindowTest, FilesGivenAtLaunchOpenStraightInTheWorkspace) {
    app->willFinishLaunching();
    // The files come between the two launch calls, before the welcome buttons are shown, and end
    // up in the workspace with the welcome window hidden.
    app->openURLs({still("one.png"), still("two.png")});
    app->didFinishLaunching();
    settle();
    ASSERT_NE(platform.workspace(), nullptr);
    EXPECT_TRUE(platform.workspace()->isVisible());
    EXPECT_FALSE(platform.welcome()->isVisible());
    std::vector<std::string> names;
    for (const GIFFrame& frame : platform.workspace()->tool().frames()) {
        names.push_back(frame.url.filename().string());
    }
    EXPECT_THAT(names, ElementsAre("one.png", "two.png"));
}

TEST_F(AppWindowTest, TheWorkspaceCarriesTheMenuBarWithItsKeys) {
    launch();
    app->showMain();
    QMenuBar* bar = platform.workspace()->menuBar();
    QStringList menus;
    for (QAction* menu : bar->actions()) {
        menus << menu->text();
    }
    EXPECT_EQ(menus, (QStringList{"OrviGIF", "File", "Edit", "Window"}));

    const QList<QAction*> menuActions = bar->actions();
    EXPECT_EQ(titles(menuActions[0]->menu()->actions()),
              (QStringList{"About OrviGIF", "-", "Hide OrviGIF", "Quit OrviGIF"}));
    EXPECT_EQ(titles(menuActions[1]->menu()->actions()), (QStringList{"Open…", "Close Window"}));
    EXPECT_EQ(titles(menuActions[2]->menu()->actions()),
              (QStringList{"Undo", "Redo", "-", "Cut", "Copy", "Paste", "Select All"}));
    EXPECT_EQ(titles(menuActions[3]->menu()->actions()),
              (QStringList{"Minimize", "OrviGIF", "Welcome Screen"}));

    // Keys are compared as one string, with several shortcuts joined by "; ", so Redo must have
    // both of its keys in this order. An empty string means the item has no key.
    const std::vector<std::tuple<QString, QString, QString>> keys{
        {"OrviGIF", "About OrviGIF", ""},
        {"OrviGIF", "Hide OrviGIF", "Ctrl+H"},
        {"OrviGIF", "Quit OrviGIF", "Ctrl+Q"},
        {"File", "Open…", "Ctrl+O"},
        {"File", "Close Window", "Ctrl+W"},
        {"Edit", "Undo", "Ctrl+Z"},
        {"Edit", "Redo", "Ctrl+Shift+Z; Ctrl+Y"},
        {"Edit", "Cut", "Ctrl+X"},
        {"Edit", "Copy", "Ctrl+C"},
        {"Edit", "Paste", "Ctrl+V"},
        {"Edit", "Select All", "Ctrl+A"},
        {"Window", "Minimize", "Ctrl+M"},
        {"Window", "OrviGIF", ""},
        {"Window", "Welcome Screen", ""},
    };
    for (const auto& [menu, title, key] : keys) {
        // Looked up by menu and title together, since "OrviGIF" names both a menu and an item in
        // Window.
        QAction* action = platform.menus()->action(menu, title);
        ASSERT_NE(action, nullptr) << title.toStdString();
        EXPECT_EQ(QKeySequence::listToString(action->shortcuts()), key) << title.toStdString();
    }
}

TEST_F(AppWindowTest, EveryWindowAnswersTheMenuKeys) {
    launch();
    app->showMain();
    app->showAbout();
    const QList<QWidget*> windows{platform.welcome(), platform.workspace(), platform.about()};
    for (QWidget* window : windows) {
        // Qt finds an action's shortcut through the widgets that hold the action, so a window
        // without it in its own list would not answer the key.
        for (QAction* action : platform.menus()->actions()) {
            EXPECT_TRUE(window->actions().contains(action))
                << window->metaObject()->className() << " lacks " << action->text().toStdString();
        }
    }
}

TEST_F(AppWindowTest, CtrlQQuitsWhenIdleAndOnlyBeepsWhileAJobRuns) {
    launch();
    activate(platform.welcome());
    QTest::keyClick(platform.welcome(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(terminations, 1);

    // The job is an import, and the frame it leaves unsaved matters for the second half.
    startJob();
    JobSheet* sheet = platform.workspace()->view()->sheet();
    ASSERT_TRUE(sheet->isVisible());
    activate(platform.workspace());
    // The key goes to the sheet's own button, so the shortcut has to work from there while the job
    // runs.
    QTest::keyClick(sheet->cancelButton(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(terminations, 1);
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(platform.workspace()->isVisible());
    EXPECT_TRUE(asked.empty()) << "a running job is refused before anything is asked";

    // Once the job has ended, quitting is held back by the unsaved frame instead: the first
    // trigger asks and is answered with Cancel, the second finds `discard` set and raises the
    // count from 1 to 2.
    settle();
    QAction* quit = platform.menus()->action("OrviGIF", "Quit OrviGIF");
    quit->trigger();
    EXPECT_EQ(asked, std::vector<std::string>{"Discard this animation? / Discard"})
        << "the imported frame was never saved";
    EXPECT_EQ(terminations, 1) << "Cancel keeps the program";
    discard = true;
    quit->trigger();
    EXPECT_EQ(terminations, 2);
}

TEST_F(AppWindowTest, TheDiscardQuestionDefaultsToCancelOnReturnAndEscape) {
    QWidget window;
    window.show();
    // Return belongs to Cancel because it is the default button, and Escape rejects a QDialog, so
    // neither key can discard the work.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        QuestionDialog dialog(QStringLiteral("Discard this animation?"), QStringLiteral("Discard"), &window);
        EXPECT_EQ(dialog.windowModality(), Qt::WindowModal);
        EXPECT_EQ(dialog.questionLabel()->text(), QStringLiteral("Discard this animation?"));
        EXPECT_EQ(dialog.cancelButton()->text(), QStringLiteral("Cancel"));
        EXPECT_EQ(dialog.actionButton()->text(), QStringLiteral("Discard"));
        EXPECT_TRUE(dialog.cancelButton()->isDefault());
        // Queued before exec(), which blocks until the dialog closes. With the dialog as context,
        // the call is dropped if the dialog is destroyed first.
        QTimer::singleShot(0, &dialog, [&dialog, key] { QTest::keyClick(&dialog, key); });
        EXPECT_EQ(dialog.exec(), QDialog::Rejected) << "key " << key;
    }
    QuestionDialog dialog(QStringLiteral("Discard this animation?"), QStringLiteral("Discard"), &window);
    QTimer::singleShot(0, &dialog, [&dialog] { dialog.actionButton()->click(); });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
}

TEST_F(AppWindowTest, CloseWindowRefusesTheBusyWorkspaceButClosesTheOthers) {
    launch();
    startJob();
    // One action serves the different windows and acts on the active one, so the target is
    // activated first.
    QAction* close = platform.menus()->action("File", "Close Window");
    activate(platform.workspace());
    close->trigger();
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(platform.workspace()->isVisible());

    // The job is still running, yet the about window closes without a beep: the job holds back the
    // workspace, not this window.
    app->showAbout();
    activate(platform.about());
    close->trigger();
    EXPECT_FALSE(platform.about()->isVisible());
    EXPECT_EQ(beeps, 1);
    settle();

    // With the job over, the unsaved frame decides: Cancel keeps the window, and with `discard`
    // set the same action closes it.
    activate(platform.workspace());
    close->trigger();
    EXPECT_TRUE(platform.workspace()->isVisible()) << "Cancel on the discard question";
    EXPECT_EQ(asked.size(), 1U);
    discard = true;
    close->trigger();
    EXPECT_FALSE(platform.workspace()->isVisible()) << "after the job the workspace closes";
    AboutWindow* about = platform.about();
    app->showAbout();
    EXPECT_EQ(platform.about(), about) << "a closed window is shown again, not made anew";
    EXPECT_TRUE(about->isVisible());
}

TEST_F(AppWindowTest, ClosingTheLastVisibleWindowQuitsUnlessAJobRuns) {
    launch();
    // The desktop says a window was the last only while the event loop runs.
    QTimer::singleShot(0, [this] {
        platform.welcome()->close();
        // The exit comes one turn after the close, so the loop can report the last window closed
        // before exec() returns.
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    });
    QCoreApplication::exec();
    EXPECT_EQ(terminations, 1);
    EXPECT_EQ(beeps, 0);
}

TEST_F(AppWindowTest, MinimizeActsOnTheFrontWindowAndBeepsWhereItCannot) {
    launch();
    app->showMain();
    QAction* minimize = platform.menus()->action("Window", "Minimize");
    activate(platform.workspace());
    minimize->trigger();
    EXPECT_TRUE(platform.workspace()->isMinimized());
    EXPECT_EQ(beeps, 0);

    app->showAbout();
    activate(platform.about());
    minimize->trigger();
    EXPECT_FALSE(platform.about()->isMinimized()) << "the about window has no minimise button";
    EXPECT_EQ(beeps, 1);

    // The workspace is still minimised from the first step, so showMain() has to restore it as
    // well as raise it.
    app->showMain();
    EXPECT_FALSE(platform.workspace()->isMinimized()) << "bringing a window forward restores it";
}

TEST_F(AppWindowTest, EditItemsGoToTheFocusedTextField) {
    launch();
    app->showMain();
    auto* field = new QLineEdit(QStringLiteral("640"), platform.workspace()->view());
    field->show();
    activate(platform.workspace());
    field->setFocus();
    QCoreApplication::processEvents();
    // The items act on the focused widget, so without the focus the checks below would say nothing
    // about the field.
    ASSERT_EQ(QApplication::focusWidget(), field);
    platform.menus()->action("Edit", "Select All")->trigger();
    EXPECT_EQ(field->selectedText(), QStringLiteral("640"));
    // Cut puts 640 on the clipboard, where Paste below takes it from, so the two steps depend on
    // their order.
    platform.menus()->action("Edit", "Cut")->trigger();
    EXPECT_EQ(field->text(), QString());
    platform.menus()->action("Edit", "Paste")->trigger();
    EXPECT_EQ(field->text(), QStringLiteral("640"));
    delete field;
}

TEST_F(AppWindowTest, UndoAndRedoFollowTheEditorAndLeaveTextFieldsTheirOwn) {
    launch();
    startJob();
    // Found by the names "undo:" and "redo:", because the titles change with the last edit, as in
    // "Undo Import".
    QAction* undo = platform.menus()->named(QStringLiteral("undo:"));
    QAction* redo = platform.menus()->named(QStringLiteral("redo:"));
    ASSERT_TRUE(undo && redo);
    EXPECT_FALSE(undo->isEnabled()) << "not while a job runs";
    settle();
    WorkspaceWindow* window = platform.workspace();
    ToolView& tool = window->tool();
    activate(window);
    // Focus on the view, not on a text field, makes the items follow the editor.
    window->view()->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(undo->text(), QStringLiteral("Undo Import"));
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_EQ(redo->text(), QStringLiteral("Redo"));
    EXPECT_FALSE(redo->isEnabled());

    // The option goes on here, off with Ctrl+Z, on with Ctrl+Shift+Z, then off and on again with
    // Ctrl+Z and Ctrl+Y, so both redo keys are tried.
    tool.setDither(true);
    EXPECT_EQ(undo->text(), QStringLiteral("Undo Dither Colours"));
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(tool.options().dither);
    EXPECT_EQ(redo->text(), QStringLiteral("Redo Dither Colours"));
    EXPECT_TRUE(redo->isEnabled());
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(tool.options().dither);
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_TRUE(tool.options().dither);

    // While a text field has the focus, the keys and the items are the field's.
    auto* field = new QLineEdit(window->view());
    field->show();
    field->setFocus();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), field);
    // The editor still has an edit to undo, but its name is left out while the field has the
    // focus.
    EXPECT_EQ(undo->text(), QStringLiteral("Undo"));
    // QLineEdit undoes typing in a run as one step, so a single Ctrl+Z takes back both digits.
    QTest::keyClicks(field, QStringLiteral("12"));
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(field->text(), QString());
    EXPECT_TRUE(tool.options().dither) << "the document is untouched";
    // Brings the items up to date with the field, whose undo above has left something to redo.
    platform.menus()->refresh();
    EXPECT_TRUE(redo->isEnabled());
    redo->trigger();
    EXPECT_EQ(field->text(), QStringLiteral("12"));
    EXPECT_TRUE(tool.options().dither);
    delete field;

    // Keys given to another window do not reach the workspace's document.
    app->showAbout();
    activate(platform.about());
    // Were this to reach the document, it would undo the dithering and turn the option off.
    undo->trigger();
    EXPECT_TRUE(tool.options().dither);
}

TEST_F(AppWindowTest, VisibleWindowsLeaveOutHiddenAndMinimisedOnes) {
    launch();
    EXPECT_TRUE(DesktopPlatform::hasVisibleWindows());
    // Minimised windows still count as visible to QWidget::isVisible(), so the state has to be
    // looked at too.
    platform.welcome()->showMinimized();
    QCoreApplication::processEvents();
    EXPECT_FALSE(DesktopPlatform::hasVisibleWindows());
    // Passes false here, which makes the app bring the welcome window back in its normal state.
    app->reopen(DesktopPlatform::hasVisibleWindows());
    EXPECT_TRUE(platform.welcome()->isVisible());
    EXPECT_FALSE(platform.welcome()->isMinimized());
    platform.welcome()->hide();
    EXPECT_FALSE(DesktopPlatform::hasVisibleWindows());
}

TEST_F(AppWindowTest, TheHeaderIconOpensTheAboutWindowAndTheWelcomeMenuItemBringsTheWelcomeBack) {
    launch();
    app->showMain();
    EXPECT_FALSE(platform.welcome()->isVisible());
    platform.menus()->action("Window", "Welcome Screen")->trigger();
    EXPECT_TRUE(platform.welcome()->isVisible());
    EXPECT_TRUE(platform.welcome()->view()->buttons()->isVisible()) << "still ready";
    // Unlike showMain(), which hid the welcome window, this item leaves the other window open.
    EXPECT_TRUE(platform.workspace()->isVisible());

    // The about window is made on first need, so there is none before the click.
    EXPECT_EQ(platform.about(), nullptr);
    QTest::mouseClick(platform.workspace()->view()->header()->aboutButton(), Qt::LeftButton);
    ASSERT_NE(platform.about(), nullptr);
    EXPECT_TRUE(platform.about()->isVisible());
}

}  // namespace
