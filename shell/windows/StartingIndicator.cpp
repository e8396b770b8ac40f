// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/windows/StartingIndicator.h"

#include "style/OrviStyle.h"

#include <QPainter>

namespace {

// Draws a turning wheel by advancing a step counter on a timer, which the show and hide events
// start and stop.
constexpr int spokes = 8;

}  // namespace

StartingIndicator::StartingIndicator(QWidget* parent) : QWidget(parent) {
    setFixedSize(side, side);
    setAccessibleName(QStringLiteral("Progress"));
    timer_.setInterval(90);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // Eight steps of 90 ms make one turn in 720 ms.
        step_ = (step_ + 1) % spokes;
        update();
    });
}

void StartingIndicator::showEvent(QShowEvent*) {
    timer_.start();
}

void StartingIndicator::hideEvent(QHideEvent*) {
    timer_.stop();
}

void StartingIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2.0, height() / 2.0);
    // The margin leaves room for the round pen cap: 7 plus half of 1.8 stays within 8.
    const double outer = side / 2.0 - 1;
    for (int i = 0; i < spokes; ++i) {
        // The newest spoke is brightest; the others fade behind it.
        const int age = (step_ - i + spokes) % spokes;
        // At step 2, spoke 2 has age 0 and full opacity, while spoke 3 has age 7 and opacity 0.23.
        QPen pen(OrviStyle::withOpacity(Qt::white, 1.0 - 0.11 * age), 1.8, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(pen);
        painter.drawLine(QPointF(0, -outer * 0.45), QPointF(0, -outer));
        painter.rotate(360.0 / spokes);
    }
}
