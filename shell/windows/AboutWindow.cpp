// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/windows/AboutWindow.h"

#include "editor/ToolView.h"
#include "shell/windows/AboutView.h"
#include "shell/windows/WindowSupport.h"

#include <QKeyEvent>
#include <QVBoxLayout>

// A top-level window of fixed size around one AboutView, which it owns as its child. The view's
// "Done" callback and the Escape key both end in close(), which hides the widget without deleting
// it, so the window can be shown again.
AboutWindow::AboutWindow(const QString& version, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      view_(new AboutView(
          version, [this] { close(); }, this)) {
    setWindowTitle(QStringLiteral("About ") +
                   QString::fromUtf8(ToolView::name.data(), static_cast<qsizetype>(ToolView::name.size())));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    setFixedSize(AboutView::contentWidth, AboutView::contentHeight);
    WindowSupport::centreOnScreen(this);
}

void AboutWindow::keyPressEvent(QKeyEvent* event) {
    // Escape together with a modifier, like other keys, gets the base class's handling.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
