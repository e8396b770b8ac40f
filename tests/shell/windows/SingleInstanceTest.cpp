// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/windows/SingleInstance.h"

#include "shell/app/OpenMessage.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace {

using Files = std::vector<std::filesystem::path>;

// Checks how a later launch passes its files to the running one over a local socket in a temporary
// folder. The running instance lives on the test's thread and needs its event loop to answer,
// while the client side blocks. Clients therefore go through whileServing(), which puts them on
// another thread and keeps the loop turning. Whatever the running instance accepts ends up in
// `received`.
class SingleInstanceTest : public testing::Test {
protected:
    // Runs `work` on another thread, as a second launch would, serving the event loop until it is done.
    template <typename Work>
    auto whileServing(Work work) {
        // The async policy is needed: a deferred task would never report ready, and the loop below
        // would not end.
        auto result = std::async(std::launch::async, std::move(work));
        while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        // One more pass delivers what was queued just as the worker finished, before the caller
        // looks at `received`.
        QCoreApplication::processEvents();
        return result.get();
    }

    // The order of these members matters: the socket path is made from the folder, and the running
    // instance takes the path and records into the list.
    QTemporaryDir folder;
    QString socket = folder.filePath(QStringLiteral("orvigif.socket"));
    std::vector<Files> received;
    SingleInstance running{socket, [this](const Files& files) { received.push_back(files); }};
};

TEST_F(SingleInstanceTest, ALaterLaunchHandsItsFilesToTheRunningOne) {
    ASSERT_TRUE(running.listen());
    const Files files{"/home/u/a.png", "/home/u/My Clip.mov"};
    EXPECT_TRUE(whileServing([this, files] { return SingleInstance(socket, {}).handOver(files); }));
    // An empty list is still a message. It is delivered as an empty entry rather than swallowed.
    EXPECT_TRUE(whileServing([this] { return SingleInstance(socket, {}).handOver({}); }));
    ASSERT_EQ(received.size(), 2U);
    EXPECT_EQ(received[0], files);
    EXPECT_EQ(received[1], Files{}) << "no files: come forward";
}

TEST_F(SingleInstanceTest, WithoutARunningOneNothingIsHandedOver) {
    // Nobody listens here, so there is no loop to serve and the call can run on the test's own
    // thread.
    EXPECT_FALSE(SingleInstance(socket, {}).handOver({"/tmp/a.png"}));
}

TEST_F(SingleInstanceTest, MalformedOrOversizedMessagesAreRefusedAndDeliverNothing) {
    ASSERT_TRUE(running.listen());
    // Sends raw bytes past the normal client code and returns the reply, where "0" is a refusal.
    // Each wait is limited to 3 s so that a missing answer fails the test instead of hanging it.
    const auto send = [this](QByteArray bytes) {
        return whileServing([this, bytes] {
            QLocalSocket client;
            client.connectToServer(socket);
            if (!client.waitForConnected(3000)) {
                return QByteArray("no connection");
            }
            client.write(bytes);
            client.waitForBytesWritten(3000);
            client.waitForReadyRead(3000);
            return client.readAll();
        });
    };
    // Puts the length in front as four bytes, highest first: the 13 characters of "not a message"
    // are preceded by 00 00 00 0D. The size is passed on explicitly, so a zero byte inside the
    // message survives.
    const auto frame = [](const std::string& message) {
        QByteArray bytes;
        const auto size = static_cast<uint32_t>(message.size());
        for (int shift = 24; shift >= 0; shift -= 8) {
            bytes.append(static_cast<char>((size >> shift) & 0xFF));
        }
        return bytes + QByteArray(message.data(), static_cast<qsizetype>(message.size()));
    };
    // Well formed apart from the path, which is relative.
    EXPECT_EQ(send(frame(std::string(OpenMessage::magic) + "relative.png" + '\0')), QByteArray("0"));
    EXPECT_EQ(send(frame("not a message")), QByteArray("0"));
    // Only the header is sent, announcing 2,147,483,647 bytes. The refusal has to come from the
    // number alone, without waiting for a body.
    EXPECT_EQ(send(QByteArray("\x7f\xff\xff\xff", 4)), QByteArray("0"))
        << "an announced size beyond the limit";
    // The framed message is valid by itself; the bytes after its announced end are what spoil it.
    EXPECT_EQ(send(frame(OpenMessage::encode({"/tmp/a.png"})) + "extra"), QByteArray("0"));
    EXPECT_TRUE(received.empty());
}

TEST_F(SingleInstanceTest, ASocketLeftBehindIsReplacedButALiveOneIsNot) {
    {
        // An ordinary file at the socket's path stands for what an instance that ended abruptly
        // leaves behind.
        QFile stale(socket);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(running.listen()) << "the stale file is taken over";

    SingleInstance second(socket, {});
    bool listened = true;
    // Run on the worker so that the first instance can answer meanwhile. `listened` is read only
    // after the worker is done, so the two threads do not race on it.
    whileServing([&] {
        listened = second.listen();
        return 0;
    });
    EXPECT_FALSE(listened) << "a live instance keeps its socket";
    // The failed attempt must not have disturbed the first instance, which still receives files.
    EXPECT_TRUE(whileServing([this] { return SingleInstance(socket, {}).handOver({"/tmp/b.png"}); }));
    EXPECT_EQ(received.size(), 1U);
}

TEST_F(SingleInstanceTest, TheDefaultSocketLivesInTheUsersRuntimeFolder) {
    const QString path = SingleInstance::defaultSocket();
    EXPECT_TRUE(path.endsWith(QStringLiteral("/orvigif.socket")));
    EXPECT_TRUE(QDir::isAbsolutePath(path));
}

}  // namespace
