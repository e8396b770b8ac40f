// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/windows/WidgetWindow.h"

// Brings the owned window forward or hides it; clearing only the minimised bit leaves a maximised
// window maximised.
void WidgetWindow::bringToFront() {
    if (window_->isMinimized()) {
        window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void WidgetWindow::orderOut() {
    window_->hide();
}
