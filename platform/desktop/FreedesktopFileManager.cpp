#include "platform/desktop/FreedesktopFileManager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <system_error>

namespace {

void openFolder(const QUrl& folder) {
    QDesktopServices::openUrl(folder);
}

}  // namespace

void FreedesktopFileManager::reveal(const std::filesystem::path& given) {
    std::error_code failed;
    std::filesystem::path file = std::filesystem::absolute(given, failed);
    if (failed) {
        file = given;
    }
    const QUrl url = QUrl::fromLocalFile(QFile::decodeName(file.c_str()));
    const QUrl folder = QUrl::fromLocalFile(QFile::decodeName(file.parent_path().c_str()));

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolder(folder);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{url.toString()} << QString();
    // Asynchronous, so that a file manager being started never blocks the interface.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                     [folder](QDBusPendingCallWatcher* finished) {
                         if (finished->isError()) {
                             openFolder(folder);
                         }
                         finished->deleteLater();
                     });
}
