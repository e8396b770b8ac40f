// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/app/cli/CliRun.h"
#include "tests/core/ScratchFolder.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

namespace {

// orvigif-cli saving one picture into `folder`, held by the preloaded shim at `call` until released.
class HeldSave {
public:
    HeldSave(const std::string& call, const std::filesystem::path& folder,
             const std::filesystem::path& temporary) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The program's own environment is kept and three variables are added: the shim to load,
        // the call it holds, and a temporary folder of the test's own, where the staged file can
        // be seen.
        environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(ORVI_HOLD_SHIM));
        environment.insert(QStringLiteral("ORVI_HOLD"), QString::fromStdString(call));
        environment.insert(QStringLiteral("TMPDIR"), QString::fromStdString(temporary.string()));
        process_.setProcessEnvironment(environment);
        process_.setWorkingDirectory(QString::fromStdString(folder.string()));
        // waitForReadyRead() watches only the current read channel. Left on stdout, waitFor()
        // would not wake for the lines on stderr.
        process_.setReadChannel(QProcess::StandardError);
        process_.start(QStringLiteral(ORVI_CLI), {QString::fromStdString(fixture("images/opaque.png"))});
        // The process id is valid only once the program has started, and signal() needs it.
        process_.waitForStarted();
    }
    ~HeldSave() {
        // A failed ASSERT leaves the test with the program still held. It is ended here, before
        // the scratch folders, declared earlier and so destroyed later, go away.
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }

    // Waits until stderr has shown `text`; false when the program ended or hung first.
    bool waitFor(const std::string& text) {
        // Searches all of stderr so far, so text split over two reads is found, and text that came
        // earlier returns at once. The 60 seconds count for each read, not for the whole wait.
        while (err_.find(text) == std::string::npos) {
            if (process_.state() != QProcess::Running || !process_.waitForReadyRead(60000)) {
                return false;
            }
            err_ += process_.readAllStandardError().toStdString();
        }
        return true;
    }

    void signal(int number) { ::kill(static_cast<pid_t>(process_.processId()), number); }
    // QProcess queues the byte for the program's stdin, and it goes out while finish() waits.
    void release() { process_.write("x", 1); }

    // The exit status once ended, or -1 when it hung or died of a signal; `err` then has all of stderr.
    int finish() {
        // A program killed by the signal itself counts as a crash and gives -1, so a status such
        // as 130 shows that it handled the signal and exited on its own.
        if (!process_.waitForFinished(60000) || process_.exitStatus() != QProcess::NormalExit) {
            return -1;
        }
        err_ += process_.readAllStandardError().toStdString();
        out_ = process_.readAllStandardOutput().toStdString();
        return process_.exitCode();
    }

    const std::string& err() const { return err_; }
    const std::string& out() const { return out_; }

private:
    QProcess process_;
    std::string err_;
    std::string out_;
};

bool sanitized() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#else
    return false;
#endif
}

TEST(CliSignals, ASignalDuringTheSaveCancelsItRemovesWhatWasStagedAndPrintsOneLine) {
    if (sanitized()) {
        GTEST_SKIP() << "a preloaded library does not mix with the sanitizer's runtime";
    }
    struct Case {
        const char* name;
        std::string call;
        int signal;
        // By the shell's custom, 128 plus the signal's number: SIGINT is 2 and gives 130, SIGTERM
        // 15 gives 143, SIGHUP 1 gives 129.
        int status;
        bool acrossFileSystems;
    };
    const std::vector<Case> cases{
        {"Ctrl-C while the file is moved into place", "renameat2", SIGINT, 130, false},
        {"SIGTERM while the copy across file systems is synced", "fsync", SIGTERM, 143, true},
        {"SIGHUP while the file is moved into place", "renameat2", SIGHUP, 129, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.acrossFileSystems && !ScratchFolder::onAnotherFileSystem("/dev/shm")) {
            continue;  // /dev/shm is not a separate file system here
        }
        ScratchFolder folder;
        // Staging on another file system rules out a plain rename, so the save must copy the file
        // and reaches the fsync where it is held.
        ScratchFolder temporary(c.acrossFileSystems ? "/dev/shm" : ScratchFolder::defaultBase());
        folder.write("Animation.gif", "kept");
        HeldSave save(c.call, folder.path(), temporary.path());
        // The signal may go only once the save is held, or it could arrive before anything is
        // staged.
        ASSERT_TRUE(save.waitFor("held\n")) << save.err();
        EXPECT_FALSE(temporary.names().empty()) << "the staged file is there while the save is held";
        save.signal(c.signal);
        // The release waits for this line. Let go earlier, the held call could finish the save
        // before the program had taken note of the signal.
        ASSERT_TRUE(save.waitFor("Cancelled.\n")) << save.err();
        save.release();
        EXPECT_EQ(save.finish(), c.status);
        EXPECT_EQ(save.err(), "held\nCancelled.\n");
        EXPECT_EQ(save.out(), "");
        // An uncancelled save would have added "Animation 2.gif" beside the file already there.
        EXPECT_EQ(folder.names(), std::vector<std::string>{"Animation.gif"});
        EXPECT_EQ(contents(folder / "Animation.gif"), "kept");
        EXPECT_TRUE(temporary.names().empty());
    }
}

TEST(CliSignals, ASecondCtrlCEndsTheProgramAtOnce) {
    if (sanitized()) {
        GTEST_SKIP() << "a preloaded library does not mix with the sanitizer's runtime";
    }
    ScratchFolder folder;
    ScratchFolder temporary;
    HeldSave save("renameat2", folder.path(), temporary.path());
    ASSERT_TRUE(save.waitFor("held\n")) << save.err();
    save.signal(SIGINT);
    // Waiting here keeps the two signals apart: a second SIGINT sent while the first is still
    // pending would merge with it.
    ASSERT_TRUE(save.waitFor("Cancelled.\n")) << save.err();
    save.signal(SIGINT);  // the save stays held
    // Nothing releases the save, so only the second signal can have ended the program.
    EXPECT_EQ(save.finish(), 130);
    EXPECT_EQ(save.err(), "held\nCancelled.\n");
    EXPECT_TRUE(folder.names().empty());
}

}  // namespace
