// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/windows/WorkspaceHeader.h"

#include "editor/ToolView.h"
#include "core/Workbench.h"
#include "style/OrviButton.h"
#include "style/OrviStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {

// Builds the bar over the editor and paints its background. Clicks on the icon run the callback
// given by the owner, while the optional open button asks the workbench to pick files. The
// button's enabled state is read from the workbench once at the start and again at each
// notification, so the header keeps no job state of its own.
QString text(std::string_view value) {
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

}  // namespace

WorkspaceHeader::WorkspaceHeader(Workbench& workbench, std::function<void()> about, QWidget* parent)
    : QWidget(parent), workbench_(workbench), aboutAction_(std::move(about)) {
    setFixedHeight(barHeight);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(sidePadding, 0, sidePadding, 0);
    row->setSpacing(12);

    about_ = new QPushButton(this);
    about_->setFlat(true);
    about_->setIcon(OrviStyle::appIcon());
    about_->setIconSize(QSize(logoSize, logoSize));
    about_->setFixedSize(logoSize, logoSize);
    about_->setStyleSheet(
        QStringLiteral("QPushButton { border: none; padding: 0; background: transparent; }"));
    about_->setCursor(Qt::PointingHandCursor);
    const QString aboutTitle = QStringLiteral("About ") + text(ToolView::name);
    about_->setToolTip(aboutTitle);
    about_->setAccessibleName(aboutTitle);
    // Tab can reach the icon, but clicking it does not take the keyboard focus from the editor.
    about_->setFocusPolicy(Qt::TabFocus);
    row->addWidget(about_);
    row->addWidget(OrviStyle::title(24, this));
    row->addStretch(1);

    // Without this button there is nothing to keep up to date, so open_ stays null and no
    // subscription is made.
    if (ToolView::showsToolbarOpen) {
        open_ = new OrviButton(text(ToolView::openTitle), false, this);
        row->addWidget(open_);
        connect(open_, &QAbstractButton::clicked, this, [this] { workbench_.pick(); });
        subscription_ = workbench_.observers().subscribe([this] { open_->setEnabled(!workbench_.busy()); });
        // Covers a job that is already running when the header is made.
        open_->setEnabled(!workbench_.busy());
    }
    connect(about_, &QAbstractButton::clicked, this, [this] {
        if (aboutAction_) {
            aboutAction_();
        }
    });
}

void WorkspaceHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF bounds = rect();
    QLinearGradient background(bounds.topLeft(), QPointF(bounds.right(), bounds.center().y()));
    background.setColorAt(0, OrviStyle::withOpacity(OrviStyle::accent(), 0.1));
    background.setColorAt(0.5, OrviStyle::panel());
    background.setColorAt(1, OrviStyle::ink());
    // The gradient starts with the accent at 0.1 opacity, so it needs an opaque base under it.
    painter.fillRect(bounds, OrviStyle::ink());
    painter.fillRect(bounds, background);

    // QRectF's bottom is top plus height, so in a bar 66 high the line starts at 65 and fills the
    // last row.
    const QRectF hairline(bounds.left(), bounds.bottom() - 1, bounds.width(), 1);
    QLinearGradient line(hairline.topLeft(), hairline.topRight());
    line.setColorAt(0, OrviStyle::withOpacity(OrviStyle::accent(), 0.62));
    line.setColorAt(0.5, OrviStyle::border());
    line.setColorAt(1, Qt::transparent);
    painter.fillRect(hairline, line);
}
