// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/QtClipboard.h"

#include <QByteArray>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <utility>

namespace {

const QString gifType = QStringLiteral("image/gif");
const QString uriListType = QStringLiteral("text/uri-list");
const QString gnomeFilesType = QStringLiteral("x-special/gnome-copied-files");

// Qt's X11 clipboard turns the format text/uri-list into three targets, text/uri-list, text/x-moz-url
// and text/plain, and pasting programs take the text over the picture. Listed with a NUL after it, the
// format no longer matches that rule, while its atom, whose name ends at the NUL, is text/uri-list
// still; requests for it are answered from the real format.
QString x11UriListName() {
    return uriListType + QChar(u'\0');
}

class GIFMimeData final : public QMimeData {
public:
    explicit GIFMimeData(bool x11) : x11_(x11) {}

    QStringList formats() const override {
        QStringList list = QMimeData::formats();
        if (x11_) {
            list.replaceInStrings(uriListType, x11UriListName());
        }
        return list;
    }

    bool hasFormat(const QString& type) const override {
        return QMimeData::formats().contains(x11_ && type == x11UriListName() ? uriListType : type);
    }

protected:
    QVariant retrieveData(const QString& type, QMetaType preferred) const override {
        // Qt would answer a request for text with the file's path, even though none is offered.
        if (type.startsWith(QStringLiteral("text/plain"))) {
            return QByteArray();
        }
        return QMimeData::retrieveData(x11_ && type == x11UriListName() ? uriListType : type, preferred);
    }

private:
    bool x11_;
};

}  // namespace

QtClipboard::QtClipboard(std::filesystem::path folder)
    : folder_(folder.empty() ? defaultCopyFolder() : std::move(folder)) {}

std::filesystem::path QtClipboard::defaultCopyFolder() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty()) {
        base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    }
    return std::filesystem::path(QFile::encodeName(base).toStdString()) / "orvigif";
}

std::unique_ptr<QMimeData> gifMimeData(std::span<const uint8_t> bytes, const std::filesystem::path& file,
                                       bool x11) {
    auto data = std::make_unique<GIFMimeData>(x11);
    data->setData(gifType, QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                      static_cast<qsizetype>(bytes.size())));
    if (!file.empty()) {
        const QByteArray url = QUrl::fromLocalFile(QFile::decodeName(file.c_str())).toEncoded();
        data->setData(uriListType, url + "\r\n");
        data->setData(gnomeFilesType, "copy\n" + url);
    }
    return data;
}

void QtClipboard::setGIF(std::span<const uint8_t> bytes, const std::filesystem::path& file) {
    const bool x11 = QGuiApplication::platformName() == QStringLiteral("xcb");
    // The clipboard takes ownership of the data.
    QGuiApplication::clipboard()->setMimeData(gifMimeData(bytes, file, x11).release());
}
