// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/windows/WorkspaceWindow.h"

#include "editor/ToolView.h"
#include "core/Workbench.h"
#include "shell/windows/MenuActions.h"
#include "shell/windows/WindowSupport.h"
#include "shell/windows/WorkspaceView.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QPointer>
#include <QSettings>

#include <algorithm>
#include <memory>

namespace {

// Holds the editor and its view in a main window, keeps the menus in step with both, and remembers
// the window's frame between runs. The frame is restored during construction and written after a
// pause in moving or resizing, on a hide by the program and on destruction. The shown_ flag
// separates set-up from use: until the first show, geometry changes schedule no save.
QString displayName() {
    return QString::fromUtf8(ToolView::name.data(), static_cast<qsizetype>(ToolView::name.size()));
}

// The settings object is made afresh for each read or write; the display name serves as both
// organisation and application.
std::unique_ptr<QSettings> openSettings(const QString& file) {
    if (!file.isEmpty()) {
        return std::make_unique<QSettings>(file, QSettings::IniFormat);
    }
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, displayName(),
                                       displayName());
}

}  // namespace

QString WorkspaceWindow::frameKey() {
    return displayName() + QStringLiteral(" Workspace");
}

WorkspaceWindow::WorkspaceWindow(Workbench& workbench, EditorServices services, std::function<void()> about,
                                 std::function<bool()> shouldClose, const MenuActions* menus,
                                 const QString& settingsFile)
    : tool_(std::make_unique<ToolView>(workbench, std::move(services))),
      shouldClose_(std::move(shouldClose)),
      settingsFile_(settingsFile) {
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(displayName());
    tool_->setAsksForParts(true);
    if (menus) {
        menus->fill(menuBar());
        menus->attach(this);
        // The callbacks hold a guarded pointer because the menus are not owned here and may be
        // deleted while the window still listens.
        QPointer<const MenuActions> guarded(menus);
        auto follow = [guarded] {
            if (guarded) {
                guarded->refresh();
            }
        };
        toolWatch_ = tool_->observers().subscribe(follow);
        workbenchWatch_ = workbench.observers().subscribe(follow);
        menus->refresh();
    }
    view_ = new WorkspaceView(workbench, *tool_, std::move(about), this);
    setCentralWidget(view_);

    const int width = static_cast<int>(ToolView::windowSize.width);
    const int height = static_cast<int>(ToolView::windowSize.height);
    // A tool whose own size is below the minimum lowers it: a width of 800 gives min(900, 800) =
    // 800.
    view_->setMinimumSize(std::min(minimumWidth, width), std::min(minimumHeight, height));
    // The bar's height is added so that the content still gets its full size. Without a menu bar
    // menuWidget() is null and nothing is added.
    const int bar = menuWidget() ? menuWidget()->sizeHint().height() : 0;
    resize(width, height + bar);
    restoreFrame();

    saveSoon_.setSingleShot(true);
    saveSoon_.setInterval(500);
    connect(&saveSoon_, &QTimer::timeout, this, [this] {
        if (isVisible()) {
            saveFrame();
        }
    });
}

// The editor's views read the editor while they are taken down, so they go before it.
WorkspaceWindow::~WorkspaceWindow() {
    // A window that was never shown must not overwrite the saved frame.
    if (shown_) {
        saveFrame();
    }
    // takeCentralWidget passes ownership to the caller. Left in place, the view would be deleted
    // by the base class destructor, after tool_ is gone.
    delete takeCentralWidget();
    view_ = nullptr;
}

void WorkspaceWindow::restoreFrame() {
    const QByteArray saved = openSettings(settingsFile_)->value(frameKey()).toByteArray();
    // Saved data that Qt rejects is treated like a missing frame.
    if (saved.isEmpty() || !restoreGeometry(saved)) {
        WindowSupport::centreOnScreen(this);
    }
}

void WorkspaceWindow::saveFrame() {
    const std::unique_ptr<QSettings> settings = openSettings(settingsFile_);
    settings->setValue(frameKey(), saveGeometry());
    settings->sync();
}

void WorkspaceWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    if (shown_) {
        // Starting a running timer restarts it, so a long drag leads to one save, 500 ms after its
        // last event.
        saveSoon_.start();
    }
}

void WorkspaceWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (shown_) {
        saveSoon_.start();
    }
}

void WorkspaceWindow::closeEvent(QCloseEvent* event) {
    // An empty callback lets the close through.
    if (shouldClose_ && !shouldClose_()) {
        event->ignore();
        return;
    }
    event->accept();
}

void WorkspaceWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    shown_ = true;
}

void WorkspaceWindow::hideEvent(QHideEvent* event) {
    QMainWindow::hideEvent(event);
    // Spontaneous hides come from the window system, for example on minimising; only hides made by
    // the program save here.
    if (!event->spontaneous()) {
        saveFrame();
    }
}
