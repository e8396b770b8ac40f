// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QString>

class QLabel;
class QWidget;

// The few looks the inspector's rows share, over OrviStyle's colours and text styles.
namespace inspector {

// The warning colour of an estimate above the size limit.
QColor warning();

// Gives `widget` the text colour `colour` (its window and button text roles).
void setTextColour(QWidget* widget, const QColor& colour);

// The caption font in muted, as for field captions and secondary lines.
void styleCaption(QLabel* label);

// A card's title, named "title": `text` in the headline font, owned by `parent`.
QLabel* cardTitle(const QString& text, QWidget* parent);

}  // namespace inspector
