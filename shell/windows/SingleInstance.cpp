// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/windows/SingleInstance.h"

#include "shell/app/OpenMessage.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <cstdint>
#include <optional>
#include <string_view>

#include <unistd.h>

namespace {

// Each message travels as a 4-byte big-endian length, then the message; the answer is one byte.
constexpr int lengthBytes = 4;
constexpr char accepted = '1';
constexpr char refused = '0';

QByteArray framed(const std::string& message) {
    QByteArray bytes;
    const auto size = static_cast<uint32_t>(message.size());
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes.append(static_cast<char>((size >> shift) & 0xFF));
    }
    bytes.append(message.data(), static_cast<qsizetype>(message.size()));
    return bytes;
}

uint32_t frameLength(const QByteArray& buffer) {
    uint32_t size = 0;
    for (int i = 0; i < lengthBytes; ++i) {
        size = (size << 8) | static_cast<uint8_t>(buffer[i]);
    }
    return size;
}

// One connection of a later launch: reads its message, answers, and goes.
class Reader final : public QObject {
public:
    Reader(QLocalSocket* socket, SingleInstance::Receive receive)
        : QObject(socket), socket_(socket), receive_(std::move(receive)) {
        connect(socket_, &QLocalSocket::readyRead, this, [this] { read(); });
        connect(socket_, &QLocalSocket::disconnected, socket_, &QObject::deleteLater);
        // A launch that stalls half way is dropped.
        QTimer::singleShot(SingleInstance::readTimeoutMs, this, [this] { socket_->abort(); });
        read();
    }

private:
    void read() {
        if (done_) {
            return;
        }
        buffer_ += socket_->readAll();
        if (buffer_.size() < lengthBytes) {
            return;
        }
        const uint32_t size = frameLength(buffer_);
        if (size > OpenMessage::maximumSize) {
            finish(std::nullopt);
            return;
        }
        if (buffer_.size() < lengthBytes + static_cast<qsizetype>(size)) {
            return;
        }
        if (buffer_.size() > lengthBytes + static_cast<qsizetype>(size)) {
            finish(std::nullopt);  // more than it announced
            return;
        }
        const std::string_view message(buffer_.constData() + lengthBytes, size);
        finish(OpenMessage::decode(message));
    }

    void finish(const std::optional<std::vector<std::filesystem::path>>& files) {
        done_ = true;
        socket_->write(QByteArray(1, files ? accepted : refused));
        socket_->flush();
        socket_->disconnectFromServer();
        if (files && receive_) {
            receive_(*files);
        }
    }

    QLocalSocket* socket_;
    SingleInstance::Receive receive_;
    QByteArray buffer_;
    bool done_ = false;
};

}  // namespace

QString SingleInstance::defaultSocket() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!folder.isEmpty()) {
        return QDir(folder).filePath(QStringLiteral("orvigif.socket"));
    }
    // Without a private runtime folder the shared one holds every user's socket: name ours by user.
    return QDir(QDir::tempPath()).filePath(QStringLiteral("orvigif-%1.socket").arg(getuid()));
}

SingleInstance::SingleInstance(QString socket, Receive receive, QObject* parent)
    : QObject(parent), socket_(std::move(socket)), receive_(std::move(receive)) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, [this] { accept(); });
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::handOver(const std::vector<std::filesystem::path>& files) const {
    QLocalSocket socket;
    socket.connectToServer(socket_);
    if (!socket.waitForConnected(handOverTimeoutMs)) {
        return false;
    }
    socket.write(framed(OpenMessage::encode(files)));
    if (!socket.waitForBytesWritten(handOverTimeoutMs)) {
        return false;
    }
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(handOverTimeoutMs)) {
            return false;
        }
    }
    char answer = 0;
    socket.getChar(&answer);
    socket.disconnectFromServer();
    return answer == accepted;
}

bool SingleInstance::listen() {
    // A live instance keeps its socket. Listening alone would not tell: with access options Qt binds
    // to a temporary name and renames it over whatever file is there.
    QLocalSocket probe;
    probe.connectToServer(socket_);
    if (probe.waitForConnected(handOverTimeoutMs)) {
        probe.abort();
        return false;
    }
    if (server_.listen(socket_)) {
        return true;
    }
    // A socket file left by an instance that ended without removing it.
    QLocalServer::removeServer(socket_);
    return server_.listen(socket_);
}

void SingleInstance::accept() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        new Reader(socket, receive_);
    }
}
