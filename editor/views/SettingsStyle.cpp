// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/views/SettingsStyle.h"

#include "style/OrviStyle.h"

#include <QLabel>
#include <QPalette>
#include <QWidget>

namespace inspector {

// Gives the inspector's rows their shared look by setting fonts and palette colours directly on
// the widgets.
QColor warning() {
    return QColor(255, 159, 10);
}

void setTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    // WindowText stands in for all three roles, which are set together below. Repeated refreshes
    // with the same colour return here, sparing the widget a new palette and the palette change
    // event that follows.
    if (palette.color(QPalette::WindowText) == colour) {
        return;
    }
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    palette.setColor(QPalette::ButtonText, colour);
    widget->setPalette(palette);
}

void styleCaption(QLabel* label) {
    label->setFont(OrviStyle::font(OrviStyle::TextStyle::caption));
    setTextColour(label, OrviStyle::muted());
}

QLabel* cardTitle(const QString& text, QWidget* parent) {
    auto* title = new QLabel(text, parent);
    title->setObjectName(QStringLiteral("title"));
    title->setFont(OrviStyle::font(OrviStyle::TextStyle::headline));
    return title;
}

}  // namespace inspector
