// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/windows/ActiveWindowPanels.h"

#include "platform/desktop/QtFilePanels.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Answers the next modal dialog from inside its event loop, after looking at it.
void whenDialogOpens(std::function<void(QFileDialog&)> answer) {
    // The zero timer waits for an event loop, and the next one to run is the one inside the panel
    // call, so this has to be called before the panel is opened. `answer` must close the dialog,
    // or that call does not return.
    QTimer::singleShot(0, [answer = std::move(answer)] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr) << "no file dialog came up";
        answer(*dialog);
    });
}

class ActiveWindowPanelsTest : public testing::Test {
protected:
    ActiveWindowPanelsTest() {
        window.show();
        window.activateWindow();
        // Makes the window active for Qt itself, whatever the desktop does with the request above.
        QApplication::setActiveWindow(&window);
        QCoreApplication::processEvents();
    }

    QWidget window;
    QtFilePanels dialogs;
    // Built from `dialogs`, so it must stay declared after it.
    ActiveWindowPanels panels{dialogs};
    QTemporaryDir folder;
};

TEST_F(ActiveWindowPanelsTest, TheSavePanelSuggestsTheNameOffersGIFAndIsModalToTheActiveWindow) {
    QWidget* parent = nullptr;
    QString suggested;
    QString filter;
    whenDialogOpens([&](QFileDialog& dialog) {
        // Everything is read while the dialog is open and copied out, to be checked after the call
        // has returned.
        parent = dialog.parentWidget();
        suggested = dialog.selectedFiles().value(0);
        filter = dialog.selectedNameFilter();
        dialog.reject();
    });
    EXPECT_EQ(panels.chooseSave("Animation.gif", {"gif"}), std::nullopt) << "cancelled: nothing";
    EXPECT_EQ(parent, &window);
    EXPECT_TRUE(suggested.endsWith(QStringLiteral("/Animation.gif"))) << suggested.toStdString();
    EXPECT_TRUE(filter.contains(QStringLiteral("*.gif"))) << filter.toStdString();
}

TEST_F(ActiveWindowPanelsTest, TheSavePanelReturnsTheChosenPathWithTheExtension) {
    // The name is given without an extension, so the `.gif` checked below has to come from the
    // panel's list of extensions.
    const QString chosen = folder.filePath(QStringLiteral("Loop"));
    whenDialogOpens([&](QFileDialog& dialog) {
        dialog.selectFile(chosen);
        static_cast<QDialog&>(dialog).accept();  // QFileDialog hides its override
    });
    const auto path = panels.chooseSave("Animation.gif", {"gif"});
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(path->filename(), "Loop.gif");
}

TEST_F(ActiveWindowPanelsTest, ASheetLendsItsWindowToTheDialog) {
    // The sheet is active here, yet its parent window must become the dialog's parent.
    QDialog sheet(&window);
    sheet.show();
    QApplication::setActiveWindow(&sheet);
    QCoreApplication::processEvents();
    QWidget* parent = nullptr;
    whenDialogOpens([&](QFileDialog& dialog) {
        parent = dialog.parentWidget();
        dialog.reject();
    });
    EXPECT_EQ(panels.chooseFiles({"png"}), std::nullopt);
    EXPECT_EQ(parent, &window);
}

}  // namespace
