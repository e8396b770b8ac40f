// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shell/app/AppWindow.h"

#include <QPointer>
#include <QWidget>

#include <memory>

// One of the application's top-level widgets as the delegate's window: owns it, brings it forward and
// hides it.
class WidgetWindow final : public AppWindow {
public:
    // `editor`, if given, is the one `window` holds.
    explicit WidgetWindow(std::unique_ptr<QWidget> window, ToolView* editor = nullptr)
        : window_(std::move(window)), editor_(editor) {}

    // Shows, un-minimises, raises and activates the window.
    void bringToFront() override;
    // Hides the window; it stays alive.
    void orderOut() override;
    ToolView* editor() const noexcept override { return editor_; }

    QWidget* widget() const noexcept { return window_.get(); }

private:
    std::unique_ptr<QWidget> window_;
    ToolView* editor_;
};
