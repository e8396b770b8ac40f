// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/app/WelcomeState.h"
#include "style/MediaDrop.h"
#include "style/OrviButton.h"
#include "shell/windows/AboutView.h"
#include "shell/windows/AboutWindow.h"
#include "shell/windows/OrviWebsiteLink.h"
#include "shell/windows/WelcomeView.h"
#include "shell/windows/WelcomeWindow.h"

#include <QAccessible>
#include <QApplication>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

using Files = std::vector<std::filesystem::path>;

// Exercises the welcome window, the About window and the website link as real widgets driven by
// synthetic clicks, keys and drops. The welcome tests share a state object that starts out not
// ready; setReady(true) swaps the starting indicator for the buttons and lets input through. The
// window's actions only count or record their calls, so a test can tell which one ran and how
// often. The About and link tests build their own widgets and need no fixture.
class WelcomeTest : public testing::Test {
protected:
    WelcomeTest() {
        actions.open = [this] { ++opens; };
        actions.continueToWorkspace = [this] { ++continues; };
        actions.importFiles = [this](const Files& files) { imported.push_back(files); };
        window = std::make_unique<WelcomeWindow>(state, QStringLiteral("1.1.0"), actions);
        window->show();
        QCoreApplication::processEvents();
    }

    // Sends a drag enter and then a drop straight to the view, and returns whether the drop itself
    // was accepted. Events are processed before returning so that files handed over through the
    // queue have reached `imported`.
    bool drop(const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(400, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window->view(), &enter);
        QDropEvent event(QPointF(400, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window->view(), &event);
        QCoreApplication::processEvents();
        return event.isAccepted();
    }

    // State and actions come before the window so that they exist before it and outlive it.
    WelcomeState state;
    WelcomeActions actions;
    std::unique_ptr<WelcomeWindow> window;
    int opens = 0;
    int continues = 0;
    std::vector<Files> imported;
};

TEST_F(WelcomeTest, IsAFixedWindowTitledWithTheName) {
    EXPECT_EQ(window->windowTitle(), QStringLiteral("OrviGIF"));
    EXPECT_EQ(window->size(), QSize(770, 418));
    // Equal minimum and maximum sizes fix the window whatever the desktop's window manager offers.
    EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "not resizable";
    EXPECT_TRUE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(window->view()->versionLabel()->text(), QStringLiteral("v1.1.0"));
}

TEST_F(WelcomeTest, ShowsTheStartingIndicatorUntilReadyThenTheTwoWaysIn) {
    EXPECT_TRUE(window->view()->starting()->isVisible());
    EXPECT_FALSE(window->view()->openButton()->isVisible());
    const auto* spinnerLabel = window->view()->starting()->findChild<QLabel*>();
    ASSERT_NE(spinnerLabel, nullptr);
    EXPECT_EQ(spinnerLabel->text(), QStringLiteral("Starting OrviGIF…"));

    // The view follows the state at once; no event processing is needed between this call and the
    // checks.
    state.setReady(true);
    EXPECT_FALSE(window->view()->starting()->isVisible());
    EXPECT_EQ(window->view()->openButton()->text(), QStringLiteral("Open Images or Video…"));
    EXPECT_TRUE(window->view()->openButton()->primary());
    EXPECT_EQ(window->view()->workspaceButton()->text(), QStringLiteral("Open Workspace"));
    EXPECT_FALSE(window->view()->workspaceButton()->primary());

    QTest::mouseClick(window->view()->openButton(), Qt::LeftButton);
    QTest::mouseClick(window->view()->workspaceButton(), Qt::LeftButton);
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(continues, 1);
}

TEST_F(WelcomeTest, ReturnOpensOnlyOnceTheButtonsAreShown) {
    // While starting, Return must do nothing at all, not be remembered and acted on later: the
    // count after both later presses is 2, not 3.
    QTest::keyClick(window->view(), Qt::Key_Return);
    EXPECT_EQ(opens, 0);
    state.setReady(true);
    QTest::keyClick(window->view(), Qt::Key_Return);
    // The keypad's Enter is a different key code from Return. Sent to the workspace button, it
    // still opens files and does not press that button.
    QTest::keyClick(window->view()->workspaceButton(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(opens, 2) << "Return reaches the default action from any button";
    EXPECT_EQ(continues, 0);
}

TEST_F(WelcomeTest, DropsAreRefusedWhileStartingAndImportedOnceReady) {
    const QList<QUrl> files{QUrl::fromLocalFile("/in/a.png"), QUrl::fromLocalFile("/in/b.mov")};
    // The same files are dropped twice, so only the ready state can explain the different results.
    EXPECT_FALSE(drop(files));
    EXPECT_TRUE(imported.empty());

    state.setReady(true);
    EXPECT_TRUE(drop(files));
    // Two files in one drop make one call with both, in the order they were dragged.
    ASSERT_EQ(imported.size(), 1U);
    EXPECT_EQ(imported[0], (Files{"/in/a.png", "/in/b.mov"}));
}

TEST_F(WelcomeTest, TheFooterHasNoLinkWithoutAWebsite) {
    // The address is fixed when the program is built, so this case can only be checked in a build
    // without one.
    if (!OrviWebsiteLink::website().isEmpty()) {
        GTEST_SKIP() << "built with a website";
    }
    EXPECT_EQ(window->view()->websiteLink(), nullptr);
    // The footer is looked up by object name, because an empty band would remain if only the link
    // were left out.
    EXPECT_EQ(window->findChild<QWidget*>(QStringLiteral("welcomeFooter")), nullptr)
        << "no empty band at the bottom";
}

TEST(AboutTest, IsAFixedClosableWindowWithTheVersionAndTheOfflineNote) {
    AboutWindow window(QStringLiteral("1.1.0"));
    window.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("About OrviGIF"));
    EXPECT_EQ(window.size(), QSize(730, 392));
    // Like the welcome window it cannot be resized, but it offers no minimize button either.
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(window.view()->versionLabel()->text(), QStringLiteral("1.1.0"));
    EXPECT_EQ(window.view()->privacyLabel()->text(),
              QStringLiteral("Works completely offline.\nYour files never leave your computer."));

    QTest::mouseClick(window.view()->doneButton(), Qt::LeftButton);
    EXPECT_FALSE(window.isVisible()) << "Done closes (hides) the window";

    // Showing the same object again works only because closing hides it and does not destroy it,
    // which also matters as it lives on the stack.
    window.show();
    QTest::keyClick(window.view()->doneButton(), Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible()) << "so does Escape";
}

TEST(WebsiteLinkTest, ShowsTheAddressWithoutItsSchemeAndOpensIt) {
    OrviWebsiteLink link(QStringLiteral("Visit "), QStringLiteral(" for more."),
                         QUrl("https://tools.example.org/"));
    EXPECT_EQ(link.plainText(), QStringLiteral("Visit tools.example.org for more."));
    EXPECT_EQ(link.toolTip(), QStringLiteral("Opens the OrviTools website"));
    EXPECT_TRUE(link.html().contains(QStringLiteral("text-decoration:underline")));

    std::vector<QUrl> opened;
    // Replaces the opener with a recorder, so the click starts no browser.
    link.setOpener([&opened](const QUrl& url) { opened.push_back(url); });
    // A click without a position lands in the middle of the widget, so the link first gets the
    // size it asks for.
    link.resize(link.sizeHint());
    link.show();
    QTest::mouseClick(&link, Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1U);
    // Only the display is shortened: the opener receives the full address, scheme and slash
    // included.
    EXPECT_EQ(opened[0], QUrl("https://tools.example.org/"));

    // Screen readers must meet a link, named by the same sentence that is shown.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&link);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Link);
    EXPECT_EQ(accessible->text(QAccessible::Name), link.plainText());
}

TEST(WebsiteLinkTest, DisplayAddressesDropSchemeUserAndTrailingSlash) {
    // A path that is just "/" disappears, while a real path such as "/tools" stays. The user name
    // before the @ is left out too.
    EXPECT_EQ(OrviWebsiteLink::displayAddress(QUrl("https://example.org/")), QStringLiteral("example.org"));
    EXPECT_EQ(OrviWebsiteLink::displayAddress(QUrl("http://me@example.org/tools")),
              QStringLiteral("example.org/tools"));
}

TEST(WebsiteLinkTest, WrapsToTheWidthItIsGiven) {
    OrviWebsiteLink link(QStringLiteral("Visit "),
                         QStringLiteral(" to discover more free and paid creative software."),
                         QUrl("https://example.org"));
    EXPECT_TRUE(link.hasHeightForWidth());
    // Compares two widths instead of naming a height, so the result does not depend on the font:
    // at 120 the sentence needs more lines than at 2000.
    EXPECT_GT(link.heightForWidth(120), link.heightForWidth(2000));
}

}  // namespace
