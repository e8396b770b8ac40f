// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include "core/Observers.h"

#include <QWidget>

class OrviButton;
class QPushButton;
class Workbench;

// The bar over the editor, 66 points high: the icon as a button to the about window, the wordmark, and
// on the right the open button, disabled while a job runs.
class WorkspaceHeader final : public QWidget {
public:
    static constexpr int barHeight = 66;
    static constexpr int sidePadding = 21;
    static constexpr int logoSize = 43;

    // `workbench` must outlive the header; `about` runs when the icon is clicked.
    WorkspaceHeader(Workbench& workbench, std::function<void()> about, QWidget* parent = nullptr);

    QPushButton* aboutButton() const noexcept { return about_; }
    // Nullptr when the tool shows no open button in its header.
    OrviButton* openButton() const noexcept { return open_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Workbench& workbench_;
    QPushButton* about_;
    OrviButton* open_ = nullptr;
    std::function<void()> aboutAction_;
    Subscription subscription_;
};
