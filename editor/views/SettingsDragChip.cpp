// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/views/SettingsDragChip.h"

#include "style/OrviStyle.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

// A label that turns a left press followed by enough movement into a copy drag of a file.
// mousePressEvent() stores where the press fell; mouseMoveEvent() measures from there, asks
// source_ for the file only once the drag starts, and sends what mimeData() builds from it.
SettingsDragChip::SettingsDragChip(Source source, QWidget* parent)
    : QLabel(QStringLiteral("Drag GIF out"), parent), source_(std::move(source)) {
    QFont font = OrviStyle::font(OrviStyle::TextStyle::caption);
    font.setWeight(QFont::DemiBold);
    setFont(font);
    const QColor fill = OrviStyle::border();
    setStyleSheet(
        QStringLiteral("QLabel { background: rgba(%1, %2, %3, %4); border-radius: 5px; padding: 6px; }")
            .arg(fill.red())
            .arg(fill.green())
            .arg(fill.blue())
            .arg(fill.alphaF()));
    setAccessibleName(QStringLiteral("Drag finished GIF to another app"));
    setCursor(Qt::OpenHandCursor);
}

QMimeData* SettingsDragChip::mimeData(const std::filesystem::path& file) {
    auto* data = new QMimeData;
    // Built from the name's bytes, percent-encoded, so that a name that is not UTF-8 still reaches the
    // receiver exactly; for any other name this is the URL fromLocalFile would make.
    const QByteArray bytes = QByteArray::fromStdString(file.string());
    data->setUrls({QUrl::fromEncoded("file://" + bytes.toPercentEncoding("/"), QUrl::StrictMode)});
    return data;
}

void SettingsDragChip::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pressed_ = event->position().toPoint();
    }
    QLabel::mousePressEvent(event);
}

void SettingsDragChip::mouseMoveEvent(QMouseEvent* event) {
    // The distance is the sum of both axes: 6 pixels right and 4 down count as 10.
    if (!pressed_ || !(event->buttons() & Qt::LeftButton) ||
        (event->position().toPoint() - *pressed_).manhattanLength() < QApplication::startDragDistance()) {
        QLabel::mouseMoveEvent(event);
        return;
    }
    // Cleared before the source is asked, so one press makes at most one attempt, even when there
    // is no file.
    pressed_.reset();
    const std::optional<std::filesystem::path> file = source_();
    if (!file) {
        return;
    }
    auto* drag = new QDrag(this);
    drag->setMimeData(mimeData(*file));
    drag->setPixmap(grab());
    drag->exec(Qt::CopyAction);
}
