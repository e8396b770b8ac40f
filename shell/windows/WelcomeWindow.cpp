// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/windows/WelcomeWindow.h"

#include "editor/ToolView.h"
#include "shell/windows/WelcomeView.h"
#include "shell/windows/WindowSupport.h"

#include <QVBoxLayout>

// Wraps the welcome view in a top-level window that takes its size: with zero margins the view
// fills the fixed 770 × 418 exactly. The view is a child of the window, so Qt deletes it.
WelcomeWindow::WelcomeWindow(WelcomeState& state, const QString& version, WelcomeActions actions,
                             QWidget* parent)
    : QWidget(parent,
              Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint),
      view_(new WelcomeView(state, version, std::move(actions), this)) {
    setWindowTitle(QString::fromUtf8(ToolView::name.data(), static_cast<qsizetype>(ToolView::name.size())));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    setFixedSize(WelcomeView::contentWidth, WelcomeView::contentHeight);
    // This follows the sizing because centring works from the current frame size.
    WindowSupport::centreOnScreen(this);
}
