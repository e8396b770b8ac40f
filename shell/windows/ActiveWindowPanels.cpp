// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/windows/ActiveWindowPanels.h"

#include "platform/desktop/QtFilePanels.h"

#include <QApplication>
#include <QDialog>

// Points the wrapped QtFilePanels at the window in use, then passes the request and its answer
// through unchanged. Both choose methods look the window up afresh, since another may have become
// active since the last dialog. With no active window, setWindow receives null.
void ActiveWindowPanels::followActiveWindow() {
    QWidget* window = QApplication::activeWindow();
    // A sheet is no place for a second dialog; its window is.
    if (window && qobject_cast<QDialog*>(window) && window->parentWidget()) {
        // The dialog's parent may be a widget inside a window, so window() climbs to the top
        // level.
        window = window->parentWidget()->window();
    }
    panels_.setWindow(window);
}

std::optional<std::vector<std::filesystem::path>> ActiveWindowPanels::chooseFiles(
    const std::vector<std::string>& extensions) {
    followActiveWindow();
    return panels_.chooseFiles(extensions);
}

std::optional<std::filesystem::path> ActiveWindowPanels::chooseSave(
    const std::string& suggestedName, const std::vector<std::string>& extensions) {
    followActiveWindow();
    return panels_.chooseSave(suggestedName, extensions);
}
