// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>

#include "editor/EditorServices.h"
#include "core/Observers.h"

#include <QByteArray>
#include <QMainWindow>
#include <QString>
#include <QTimer>

class MenuActions;
class ToolView;
class Workbench;
class WorkspaceView;

// The workspace window: the editor under its header, titled with the display name, made at 1175 × 735
// points of content and never smaller than 900 × 570. Its frame is kept in the settings under
// "OrviGIF Workspace" and restored when it is made; without a saved frame it is centred. It owns the
// editor for its whole life. A close request goes through only when `shouldClose` agrees; closing hides.
class WorkspaceWindow final : public QMainWindow {
public:
    static constexpr int minimumWidth = 900;
    static constexpr int minimumHeight = 570;

    // The settings key of the saved frame: the display name, a space, "Workspace".
    static QString frameKey();

    // `workbench` and `services` must outlive the window. `menus`, if given, fills the menu bar.
    // `settingsFile` names the INI file that keeps the frame; empty: the user's OrviGIF settings.
    WorkspaceWindow(Workbench& workbench, EditorServices services, std::function<void()> about,
                    std::function<bool()> shouldClose, const MenuActions* menus = nullptr,
                    const QString& settingsFile = {});
    ~WorkspaceWindow() override;

    ToolView& tool() const noexcept { return *tool_; }
    WorkspaceView* view() const noexcept { return view_; }

    // Writes the current frame to the settings.
    void saveFrame();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void restoreFrame();

    std::unique_ptr<ToolView> tool_;
    // Undo and Redo in the menus follow the editor and the job; ended before the editor goes.
    Subscription toolWatch_;
    Subscription workbenchWatch_;
    WorkspaceView* view_;
    std::function<bool()> shouldClose_;
    QString settingsFile_;
    QTimer saveSoon_;  // the frame is kept shortly after the user moves or resizes the window
    bool shown_ = false;
};
