// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <functional>
#include <vector>

#include <QLocalServer>
#include <QObject>
#include <QString>

// One running program per user: a later launch hands its files (or just the wish to come forward) to the
// running one over a local socket in the user's private runtime folder, and ends. The running one reads
// each message to its end, accepts it only when OpenMessage::decode does, and answers whether it did.
class SingleInstance final : public QObject {
public:
    using Receive = std::function<void(const std::vector<std::filesystem::path>&)>;

    // How long a later launch waits for the running one at each step.
    static constexpr int handOverTimeoutMs = 3000;
    // How long the running one waits for a started message to arrive in full.
    static constexpr int readTimeoutMs = 10000;

    // The socket for the current user: "orvigif.socket" in the runtime folder ($XDG_RUNTIME_DIR).
    static QString defaultSocket();

    // A link over the socket at `socket` (a file path). `receive` gets every accepted message's files,
    // on the interface thread; an empty list means "come forward".
    SingleInstance(QString socket, Receive receive, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Hands `files` (absolute) to a running instance; true once it has accepted them. False when none
    // answers, or when it refused or did not confirm in time.
    bool handOver(const std::vector<std::filesystem::path>& files) const;

    // Starts answering later launches. A socket left behind by an instance that is gone is replaced; a
    // live one is not. False when the socket cannot be made.
    bool listen();

    bool listening() const { return server_.isListening(); }

private:
    void accept();

    QString socket_;
    Receive receive_;
    QLocalServer server_;
};
