// SPDX-License-Identifier: GPL-3.0-or-later
#include "style/OrviCard.h"

#include "style/OrviStyle.h"

#include <QPainter>
#include <QVBoxLayout>

// Builds a padded column layout and paints the card behind it: a diagonal gradient first, then the
// outline over its edge. orviCard puts one widget into that column and leaves the new card without
// a parent.
OrviCard::OrviCard(int padding, QWidget* parent)
    : QFrame(parent), column_(new QVBoxLayout(this)), padding_(padding) {
    column_->setContentsMargins(padding, padding, padding, padding);
    // paintEvent draws the outline, so the frame itself takes no shape or width.
    setFrameShape(QFrame::NoFrame);
}

void OrviCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    QLinearGradient fill(bounds.topLeft(), bounds.bottomRight());
    fill.setColorAt(0, OrviStyle::panel());
    fill.setColorAt(1, OrviStyle::ink());
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawPath(OrviStyle::roundedRect(bounds, OrviStyle::corner));
    OrviStyle::strokeInside(painter, bounds, OrviStyle::corner, 1, OrviStyle::border());
}

OrviCard* orviCard(QWidget* content, int padding) {
    auto* card = new OrviCard(padding);
    card->column()->addWidget(content);
    return card;
}
