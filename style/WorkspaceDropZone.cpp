// SPDX-License-Identifier: GPL-3.0-or-later
#include "style/WorkspaceDropZone.h"

#include "editor/ToolView.h"
#include "style/HeadingLabel.h"
#include "style/OrviButton.h"
#include "style/OrviStyle.h"

#include <QLabel>
#include <QPainter>
#include <QRadialGradient>
#include <QVBoxLayout>

// Lays out a centred column of logo, heading, detail and button, and paints the glow and dashed
// outline behind them. The constructor builds the child widgets once with this widget as their
// parent; a click on the button runs the stored action_, and paintEvent works from the current
// size and the shared colours.
WorkspaceDropZone::WorkspaceDropZone(const QString& title, const QString& detail,
                                     std::function<void()> action, QWidget* parent)
    : QWidget(parent), action_(std::move(action)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    // This stretch and its twin at the end share the spare height equally, which keeps the group
    // vertically centred.
    column->addStretch(1);

    QLabel* mark = OrviStyle::logo(70, this);
    OrviStyle::applyShadow(mark, OrviStyle::withOpacity(OrviStyle::glow(), 0.31), 18);
    column->addWidget(mark, 0, Qt::AlignHCenter);

    title_ = new HeadingLabel(title, this);
    title_->setFont(OrviStyle::font(23, QFont::Bold));
    title_->setAlignment(Qt::AlignCenter);
    title_->setWordWrap(true);
    column->addWidget(title_);

    detail_ = new QLabel(detail, this);
    detail_->setFont(OrviStyle::font(OrviStyle::TextStyle::callout));
    detail_->setAlignment(Qt::AlignCenter);
    detail_->setWordWrap(true);
    // A copy of the label's own palette, so that only the text colour changes and the other roles
    // stay.
    QPalette mutedText = detail_->palette();
    mutedText.setColor(QPalette::WindowText, OrviStyle::muted());
    detail_->setPalette(mutedText);
    column->addWidget(detail_);

    column->addSpacing(5);
    open_ = new OrviButton(
        QString::fromUtf8(ToolView::openTitle.data(), static_cast<qsizetype>(ToolView::openTitle.size())),
        true, this);
    connect(open_, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a zone built without an action ignores the
        // click.
        if (action_) {
            action_();
        }
    });
    column->addWidget(open_, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

void WorkspaceDropZone::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();

    QRadialGradient glow(bounds.center(), 230);
    // The glow starts fading 15 points out from the centre.
    glow.setColorAt(0, OrviStyle::withOpacity(OrviStyle::glow(), 0.13));
    glow.setColorAt(15.0 / 230.0, OrviStyle::withOpacity(OrviStyle::glow(), 0.13));
    // The end stop keeps the glow's hue at zero alpha; beyond radius 230 the gradient continues
    // with this stop, so nothing more is tinted.
    glow.setColorAt(1, OrviStyle::withOpacity(OrviStyle::glow(), 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawPath(OrviStyle::roundedRect(bounds, OrviStyle::corner));

    OrviStyle::strokeInside(painter, bounds, OrviStyle::corner, 1,
                            OrviStyle::withOpacity(OrviStyle::accent(), 0.27), {6, 5});
}
