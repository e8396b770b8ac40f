// SPDX-License-Identifier: GPL-3.0-or-later
#include "style/OrviButton.h"

#include <algorithm>
#include <cmath>

#include "style/OrviStyle.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGraphicsDropShadowEffect>
#include <QPainter>

// Paints a push button entirely by itself and keeps its drop shadow in step with its state. The
// static functions turn the primary and enabled flags into plain values that paintEvent and
// updateShadow apply. Painting reads the flags afresh on each pass, but the shadow effect stores
// its colour, so a change to either flag has to reach updateShadow: the constructor, setPrimary
// and changeEvent each call it.
OrviButton::OrviButton(const QString& text, bool primary, QWidget* parent)
    : QPushButton(text, parent), primary_(primary) {
    setFont(OrviStyle::font(fontSize, QFont::DemiBold));
    setMinimumHeight(minHeight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    shadow_ = new QGraphicsDropShadowEffect(this);
    shadow_->setBlurRadius(shadowRadius);
    shadow_->setOffset(0, shadowOffsetY);
    setGraphicsEffect(shadow_);
    updateShadow();
}

void OrviButton::setPrimary(bool primary) {
    if (primary_ == primary) {
        return;
    }
    primary_ = primary;
    updateShadow();
    update();
}

double OrviButton::opacity(bool enabled, bool pressed) {
    if (!enabled) {
        return 0.42;
    }
    return pressed ? 0.76 : 1.0;
}

QColor OrviButton::shadowColor(bool primary, bool enabled) {
    return primary && enabled ? OrviStyle::withOpacity(OrviStyle::glow(), 0.24) : QColor(Qt::transparent);
}

QColor OrviButton::labelColor(bool primary) {
    return primary ? OrviStyle::ink() : QColor(Qt::white);
}

QColor OrviButton::outlineColor(bool primary) {
    return primary ? OrviStyle::withOpacity(Qt::white, 0.2) : OrviStyle::border();
}

QSize OrviButton::sizeHint() const {
    // Rounded up with a pixel to spare, so that the label at its hint is never elided.
    const QFontMetricsF metrics(font());
    // An advance of 70.2 gives 71 + 1 + 30 = 102; an empty label gives 31, which the minimum below
    // lifts to 32.
    const int width = static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))) + 1 + 2 * padding;
    const int height = static_cast<int>(std::ceil(metrics.height())) + 8;
    return {std::max(width, minHeight), std::max(height, minHeight)};
}

QSize OrviButton::minimumSizeHint() const {
    // Layouts that honour this minimum leave room for the whole label, so paintEvent elides only
    // when the button is forced narrower.
    return sizeHint();
}

void OrviButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity(isEnabled(), isDown()));

    const QRectF bounds = rect();
    painter.setPen(Qt::NoPen);
    if (primary_) {
        painter.setBrush(OrviStyle::actionFill(bounds));
    } else {
        painter.setBrush(OrviStyle::raised());
    }
    painter.drawPath(OrviStyle::roundedRect(bounds, radius));
    OrviStyle::strokeInside(painter, bounds, radius, 1, outlineColor(primary_));
    // The ring needs a window whose focus was moved by keyboard, so a mouse click alone does not
    // bring it up; at width 2 it covers the outline of width 1.
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        OrviStyle::strokeInside(painter, bounds, radius, 2,
                                primary_ ? OrviStyle::ink() : OrviStyle::accent());
    }

    painter.setPen(labelColor(primary_));
    painter.setFont(font());
    const QRect textArea = rect().adjusted(padding, 0, -padding, 0);
    const QString label = fontMetrics().horizontalAdvance(text()) <= textArea.width()
                              ? text()
                              : fontMetrics().elidedText(text(), Qt::ElideRight, textArea.width());
    painter.drawText(textArea, Qt::AlignCenter | Qt::TextSingleLine, label);
}

void OrviButton::changeEvent(QEvent* event) {
    // setFont in the constructor sends a FontChange here while shadow_ is still null, so the
    // shadow may be touched only for EnabledChange.
    if (event->type() == QEvent::EnabledChange) {
        updateShadow();
    }
    QPushButton::changeEvent(event);
}

void OrviButton::updateShadow() {
    const QColor color = shadowColor(primary_, isEnabled());
    shadow_->setColor(color);
    // A clear shadow draws nothing; skipping the effect spares its off-screen pass.
    shadow_->setEnabled(color.alpha() > 0);
}
