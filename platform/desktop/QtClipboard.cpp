#include "platform/desktop/QtClipboard.h"

#include <QByteArray>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QList>
#include <QString>
#include <QUrl>

std::unique_ptr<QMimeData> gifMimeData(std::span<const uint8_t> bytes, const std::filesystem::path& file) {
    auto data = std::make_unique<QMimeData>();
    data->setData(QStringLiteral("image/gif"), QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                                          static_cast<qsizetype>(bytes.size())));
    if (!file.empty()) {
        data->setUrls({QUrl::fromLocalFile(QFile::decodeName(file.c_str()))});
    }
    return data;
}

void QtClipboard::setGIF(std::span<const uint8_t> bytes, const std::filesystem::path& file) {
    // The clipboard takes ownership of the data.
    QGuiApplication::clipboard()->setMimeData(gifMimeData(bytes, file).release());
}
