// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/FreedesktopFileManager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QFile>
#include <QProcess>
#include <QUrl>

#include <system_error>
#include <utility>

// Shows a file in the desktop's file manager. reveal() asks over the session bus for the file to
// be shown, and when there is no bus or the call comes back with an error it turns to
// openFolder(), which starts xdg-open on the parent folder through the launcher. The failed
// callback runs only when that start fails too. An empty launcher is replaced by a detached
// QProcess, and askBus set to false goes straight to the folder.
FreedesktopFileManager::FreedesktopFileManager(Launcher launch, bool askBus)
    : launch_(launch ? std::move(launch) : Launcher([](const QString& program, const QStringList& arguments) {
          return QProcess::startDetached(program, arguments);
      })),
      askBus_(askBus) {}

QString FreedesktopFileManager::itemUri(const std::filesystem::path& file) {
    return QString::fromLatin1(QUrl::fromLocalFile(QFile::decodeName(file.c_str())).toEncoded());
}

void FreedesktopFileManager::openFolder(const std::filesystem::path& folder,
                                        const std::function<void(const std::string& problem)>& failed) const {
    // The path is one argument of its own; no shell ever sees it.
    if (!launch_(QStringLiteral("xdg-open"), {QFile::decodeName(folder.c_str())}) && failed) {
        failed("No file manager answered, and xdg-open could not be started. The file is in " +
               folder.string() + ".");
    }
}

void FreedesktopFileManager::reveal(const std::filesystem::path& given,
                                    std::function<void(const std::string& problem)> failed) {
    std::error_code error;
    // A bare name such as a.png has an empty parent path, so it is made absolute before the folder
    // is taken.
    std::filesystem::path file = std::filesystem::absolute(given, error);
    if (error) {
        file = given;
    }
    const std::filesystem::path folder = file.parent_path();

    QDBusConnection bus = askBus_ ? QDBusConnection::sessionBus() : QDBusConnection(QString());
    if (!bus.isConnected()) {
        openFolder(folder, failed);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{itemUri(file)} << QString();
    // Asynchronous, so that a file manager being started never blocks the interface.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    // The watcher has no parent and deletes itself after the reply; the handler uses this object,
    // which has to exist until then.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                     [this, folder, failed = std::move(failed)](QDBusPendingCallWatcher* finished) {
                         if (finished->isError()) {
                             openFolder(folder, failed);
                         }
                         finished->deleteLater();
                     });
}
