// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFontMetrics>
#include <QString>
#include <QStyledItemDelegate>

// Paints a filmstrip row: the thumbnail box, the title and the duration on a rounded background that
// shows whether the frame is selected. Rows are 6 points apart; the gap belongs to the row above it.
class FilmstripDelegate final : public QStyledItemDelegate {
public:
    static constexpr int inset = 5;      // content inset on every side
    static constexpr int gap = 8;        // between the thumbnail and the text
    static constexpr int lineGap = 3;    // between the two text lines
    static constexpr int rowGap = 6;     // between rows
    static constexpr double radius = 6;  // of the row background
    static constexpr double selectedOpacity = 0.22;

    using QStyledItemDelegate::QStyledItemDelegate;

    // Height of the row's visible part, gap excluded.
    static int rowHeight();

    // `title` ("3 · name.ext") as it fits into `width`: whole when it fits; otherwise the middle of the
    // name's stem gives way, the position and the extension stay ("3 · memor…weekend.mp4"); cut at the
    // end only where not even that fits.
    static QString elidedTitle(const QString& title, const QFontMetrics& metrics, int width);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
