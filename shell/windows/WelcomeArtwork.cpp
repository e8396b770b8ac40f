// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/windows/WelcomeArtwork.h"

#include "style/OrviStyle.h"

#include <QPainter>
#include <QPainterPath>

#include <array>
#include <cmath>

namespace {

// The icon drawn upright-size into a square, turned about its centre; its box leaves room for the turn.
class TiltedLogo final : public QWidget {
public:
    explicit TiltedLogo(QWidget* parent) : QWidget(parent) {
        // The diagonal of the square is enough for any angle: 198 times the root of 2 is just over
        // 280, rounded up to 281.
        const int side = static_cast<int>(std::ceil(WelcomeArtwork::logoSize * std::sqrt(2.0)));
        setFixedSize(side, side);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAccessibleName(QString());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.translate(width() / 2.0, height() / 2.0);
        painter.rotate(WelcomeArtwork::logoTilt);
        const int size = WelcomeArtwork::logoSize;
        // The pixmap is requested for the screen's scale and its rect is in device pixels, so at a
        // ratio of 2 up to 396 pixels are drawn into 198 units and stay sharp.
        const QPixmap icon = OrviStyle::appIcon().pixmap(QSize(size, size), devicePixelRatioF());
        painter.drawPixmap(QRectF(-size / 2.0, -size / 2.0, size, size), icon, QRectF(icon.rect()));
    }
};

}  // namespace

WelcomeArtwork::WelcomeArtwork(QWidget* parent) : QWidget(parent), logo_(new TiltedLogo(this)) {
    setAccessibleName(QString());
    setFocusPolicy(Qt::NoFocus);
    OrviStyle::applyShadow(logo_, OrviStyle::withOpacity(OrviStyle::glow(), 0.46), 28, QPointF(0, 10));
}

// The logo is in no layout, so it is placed again after each resize. At a width of 400 its left
// edge is 59.5 plus 8, rounded to 68.
void WelcomeArtwork::resizeEvent(QResizeEvent*) {
    logo_->move(static_cast<int>(std::lround((width() - logo_->width()) / 2.0 + logoShiftX)),
                (height() - logo_->height()) / 2);
}

void WelcomeArtwork::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const double h = height();

    const QPointF centre(0.53 * w, 0.5 * h);
    // Pairs of diameter and opacity, fainter outwards. drawEllipse() takes radii, hence the
    // halving below: 186 becomes 93.
    constexpr std::array<std::pair<double, double>, 4> rings{
        {{186, 0.21}, {220, 0.169}, {262, 0.128}, {312, 0.087}}};
    for (const auto& [diameter, opacity] : rings) {
        painter.setPen(QPen(OrviStyle::withOpacity(OrviStyle::accent(), opacity), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(centre, diameter / 2, diameter / 2);
    }

    painter.setPen(QPen(OrviStyle::withOpacity(OrviStyle::glow(), 0.11), 1));
    QPainterPath lines;
    // Five parallel lines, each 13.5 right of and 27 below the one before. From the second on they
    // start below the bottom edge, and the widget clips what lies outside.
    for (int i = 0; i < 5; ++i) {
        const QPointF shift(13.5 * i, 27.0 * i);
        lines.moveTo(QPointF(4, h - 18) + shift);
        lines.lineTo(QPointF(w - 18, 24) + shift);
    }
    lines.moveTo(4, h - 85.5);
    lines.lineTo(w - 153, 24);
    painter.drawPath(lines);
}
