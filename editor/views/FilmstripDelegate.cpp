// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/views/FilmstripDelegate.h"

#include "editor/views/FilmstripModel.h"
#include "style/OrviStyle.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace {

// Measures and paints filmstrip rows from the roles of FilmstripModel. rowHeight() derives the
// visible height from the two fonts and the thumbnail, sizeHint() adds the gap below it, and
// paint() fills only the visible part. Measuring and painting share the font helpers, so the text
// lines fit the height reserved for them.
QFont titleFont() {
    QFont font = OrviStyle::font(OrviStyle::TextStyle::caption);
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont durationFont() {
    return OrviStyle::font(OrviStyle::TextStyle::smallCaption);
}

}  // namespace

QString FilmstripDelegate::elidedTitle(const QString& title, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(title) <= width) {
        return title;
    }
    // An extension is a short run after the last dot that is not the name's first character.
    constexpr qsizetype longestExtension = 6;
    // Without a separator the whole title counts as the name. In "3 · name.ext" the separator is
    // found at 1, so the name starts at 1 + 3 = 4.
    const qsizetype separator = title.indexOf(QStringLiteral(" · "));
    const qsizetype nameStart = separator < 0 ? 0 : separator + 3;
    const qsizetype dot = title.lastIndexOf(QLatin1Char('.'));
    // Also catches a title without a dot (-1) and a name like ".gif", whose only dot comes first.
    // The length includes the dot: ".jpeg" has 5 characters and is kept, ".backup" has 7 and is
    // elided like ordinary text.
    if (dot <= nameStart || title.size() - dot > longestExtension) {
        return metrics.elidedText(title, Qt::ElideMiddle, width);
    }
    // The position and the extension stay; the stem between them gives way in its middle.
    const QString prefix = title.left(nameStart);
    const QString extension = title.mid(dot);
    const int room = width - metrics.horizontalAdvance(prefix) - metrics.horizontalAdvance(extension);
    // With a width of 120, a prefix of 20 and an extension of 30, the stem gets 70. The room can
    // be negative in a narrow column; that case ends here too.
    if (room <= 2 * metrics.horizontalAdvance(QStringLiteral("…"))) {
        return metrics.elidedText(title, Qt::ElideRight, width);
    }
    return prefix + metrics.elidedText(title.mid(nameStart, dot - nameStart), Qt::ElideMiddle, room) +
           extension;
}

int FilmstripDelegate::rowHeight() {
    const int text = QFontMetrics(titleFont()).height() + lineGap + QFontMetrics(durationFont()).height();
    return 2 * inset + std::max(FilmstripModel::thumbnailHeight, text);
}

QSize FilmstripDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // An option whose rectangle has no width yet gets a fallback width.
    return {option.rect.width() > 0 ? option.rect.width() : 180, rowHeight() + rowGap};
}

void FilmstripDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Leaves out the gap that sizeHint() added, so the strip below the row stays unpainted.
    const QRectF row(option.rect.x(), option.rect.y(), option.rect.width(), rowHeight());
    const bool selected = index.data(FilmstripModel::SelectedRole).toBool();
    const QColor fill =
        selected ? OrviStyle::withOpacity(OrviStyle::accent(), selectedOpacity) : OrviStyle::panel();
    painter->fillPath(OrviStyle::roundedRect(row, radius), fill);

    const QImage thumbnail = index.data(FilmstripModel::ThumbnailRole).value<QImage>();
    // The model delivers the picture already fitted into a box of this shape, so drawing it at the
    // fixed size does not distort it.
    const QRectF box(row.x() + inset, row.center().y() - FilmstripModel::thumbnailHeight / 2.0,
                     FilmstripModel::thumbnailWidth, FilmstripModel::thumbnailHeight);
    painter->drawImage(box, thumbnail);

    const QFont title = titleFont();
    const QFont duration = durationFont();
    const QFontMetrics titleMetrics(title);
    const QFontMetrics durationMetrics(duration);
    const double textLeft = box.right() + gap;
    // Never negative, even when the thumbnail takes up the whole row.
    const double textWidth = std::max(0.0, row.right() - inset - textLeft);
    const double textHeight = titleMetrics.height() + lineGap + durationMetrics.height();
    // The two text lines are centred as one block, not each on its own.
    const double top = row.center().y() - textHeight / 2;

    painter->setFont(title);
    painter->setPen(Qt::white);
    const QString titleText = elidedTitle(index.data(FilmstripModel::TitleRole).toString(), titleMetrics,
                                          static_cast<int>(textWidth));
    painter->drawText(QRectF(textLeft, top, textWidth, titleMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, titleText);

    painter->setFont(duration);
    painter->setPen(OrviStyle::muted());
    painter->drawText(
        QRectF(textLeft, top + titleMetrics.height() + lineGap, textWidth, durationMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter, index.data(FilmstripModel::DurationRole).toString());

    painter->restore();
}
