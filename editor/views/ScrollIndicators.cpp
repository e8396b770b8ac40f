// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/views/ScrollIndicators.h"

#include "style/OrviStyle.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

// Applies a style sheet to the vertical bar alone, with the two colours filled in as text.
void styleScrollIndicators(QAbstractScrollArea& area) {
    // Both colours are translucent, so they are written below in the HexArgb form, which keeps the
    // alpha; the plain "#rrggbb" name would drop it and give opaque handles.
    const QColor handle = OrviStyle::withOpacity(Qt::white, 0.22);
    const QColor pressed = OrviStyle::withOpacity(OrviStyle::accent(), 0.6);
    // On the bar itself, so that the widgets inside the area keep the application's style.
    area.verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { background: transparent; width: 8px; margin: 2px 0 2px 2px; }"
                       "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 28px; }"
                       "QScrollBar::handle:vertical:pressed { background: %2; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
            .arg(handle.name(QColor::HexArgb), pressed.name(QColor::HexArgb)));
}
