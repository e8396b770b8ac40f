// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/FileHelpers.h"

#include "platform/PlatformError.h"
#include "tests/core/ScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <set>
#include <thread>

using std::filesystem::path;

namespace {

// Checks publish(), which stages the bytes in a file and then moves it onto the first free name in
// the destination folder. The fixture gives each test its own temporary and destination folders,
// so a leftover in either shows when they are listed afterwards. Failures are brought about by a
// file size limit or a missing folder, and other tests use competing threads and a second file
// system. bytesOf() only points into the string, which must therefore outlive the span; a
// temporary string lasts until the publish() call it is passed to has returned.
std::span<const uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// A private temporary folder, so that a staged file left behind shows, and a destination folder.
class Publish : public ::testing::Test {
protected:
    ScratchFolder temporary;
    ScratchFolder folder;
    // Declared after `temporary`, so it is set once that folder exists and undone before the
    // folder goes.
    TemporaryFolderOverride tmpdir{temporary.path()};
};

// Caps the size of any file this process writes, as a full disk would; the write then fails with EFBIG.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        // Passing the limit raises SIGXFSZ, which by default ends the process. It must be ignored
        // before the limit is lowered, so that the write returns EFBIG instead.
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = previous_;
        // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the
        // soft one again without privileges.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The reverse of the constructor: the limit is lifted before the signal gets its old handler
    // back.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    // A copy would restore the limit a second time, possibly while another object still relies on
    // it.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
};

}  // namespace

TEST_F(Publish, TakesTheFirstFreeNameAndLeavesExistingFilesAlone) {
    struct Row {
        std::vector<std::string> existing;
        std::string destination;
        std::string expected;
    };
    // The lowest free number wins, even in a gap: with "Animation.gif" and "Animation 3.gif"
    // there, the result is number 2. The number goes before the last extension, or at the end if
    // there is none. The last row expects names to differ by case.
    const std::vector<Row> rows{
        {{}, "Animation.gif", "Animation.gif"},
        {{"Animation.gif", "Animation 2.gif"}, "Animation.gif", "Animation 3.gif"},
        {{"Animation.gif", "Animation 3.gif"}, "Animation.gif", "Animation 2.gif"},
        {{"clip.final.gif"}, "clip.final.gif", "clip.final 2.gif"},
        {{"notes"}, "notes", "notes 2"},
        {{"Animation.gif"}, "animation.gif", "animation.gif"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.destination + " into {" + ::testing::PrintToString(row.existing) + "}");
        // Each row gets a new folder inside the fixture's, so files from one row cannot take names
        // in the next.
        ScratchFolder destinationFolder(folder.path());
        for (const std::string& name : row.existing) {
            destinationFolder.write(name, "old " + name);
        }
        path written = publish(bytesOf("GIF89a new"), destinationFolder / row.destination);
        EXPECT_EQ(written, destinationFolder / row.expected);
        EXPECT_EQ(contents(written), "GIF89a new");
        EXPECT_EQ(permissions(written), 0644 & ~processUmask());
        for (const std::string& name : row.existing) {
            EXPECT_EQ(contents(destinationFolder / name), "old " + name);
        }
        // One file more than before, so no hidden copy or staged file is left.
        EXPECT_EQ(destinationFolder.names().size(), row.existing.size() + 1);
    }
    EXPECT_TRUE(temporary.names().empty());
}

TEST_F(Publish, AFailedWriteLeavesNoStagedFileAndNothingInTheFolder) {
    const std::string big(64 * 1024, 'x');
    {
        // 64 KiB cannot fit into 1000 bytes, so the write fails partway. The limit holds for the
        // whole process, and the inner block lifts it before the folders are checked.
        FileSizeLimit limit(1000);
        try {
            publish(bytesOf(big), folder / "Animation.gif");
            FAIL() << "no error";
        } catch (const PlatformError& error) {
            EXPECT_STREQ(error.what(), std::strerror(EFBIG));
        }
    }
    EXPECT_TRUE(temporary.names().empty());
    EXPECT_TRUE(folder.names().empty());
}

TEST_F(Publish, AFailedMoveLeavesNoStagedFile) {
    try {
        // The staged file can be written here; only the move fails, so publish() has to remove
        // what it staged.
        publish(bytesOf("GIF89a"), folder / "missing" / "Animation.gif");
        FAIL() << "no error";
    } catch (const PlatformError& error) {
        EXPECT_STREQ(error.what(), std::strerror(ENOENT));
    }
    EXPECT_TRUE(temporary.names().empty());
    EXPECT_TRUE(folder.names().empty());
}

TEST_F(Publish, WithoutATemporaryFolderStagesBesideTheDestination) {
    // Takes over from the fixture's override until the test ends, and names a folder that does not
    // exist.
    TemporaryFolderOverride missing(temporary / "missing");
    folder.write("Animation.gif", "old");
    path written = publish(bytesOf("GIF89a"), folder / "Animation.gif");
    EXPECT_EQ(written, folder / "Animation 2.gif");
    EXPECT_EQ(contents(written), "GIF89a");
    EXPECT_EQ(permissions(written), 0644 & ~processUmask());
    // Staging took place in this same folder, so the listing also shows that the staged file is
    // gone.
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"Animation 2.gif", "Animation.gif"}));
    EXPECT_TRUE(temporary.names().empty());

    // Neither folder there: the destination's error, and nothing made.
    try {
        publish(bytesOf("GIF89a"), folder / "gone" / "Animation.gif");
        FAIL() << "no error";
    } catch (const PlatformError& error) {
        EXPECT_STREQ(error.what(), std::strerror(ENOENT));
    }
    EXPECT_EQ(folder.names().size(), 2u);
}

TEST_F(Publish, WritesAnEmptyBuffer) {
    // An empty span is valid input and gives an empty file, not an error.
    path written = publish({}, folder / "Animation.gif");
    EXPECT_EQ(contents(written), "");
    EXPECT_TRUE(temporary.names().empty());
}

TEST_F(Publish, ThreadsPublishingToOneNameAtOnceEachGetTheirOwnFile) {
    folder.write("Animation.gif", "old");
    constexpr int kThreads = 8;
    constexpr int kEach = 4;
    // Both vectors get their full size before the threads start, and thread t touches only slot t,
    // so no lock is needed.
    std::vector<std::vector<std::pair<path, std::string>>> results(kThreads);
    std::vector<std::string> failures(kThreads);
    {
        // The jthreads join when this vector is destroyed at the end of the block, so the results
        // below are complete when read.
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                for (int i = 0; i < kEach; ++i) {
                    std::string text = "GIF89a from " + std::to_string(t) + "." + std::to_string(i);
                    // An exception that left the thread's function would end the process, so its
                    // text is kept and checked after the join.
                    try {
                        results[t].emplace_back(publish(bytesOf(text), folder / "Animation.gif"), text);
                    } catch (const std::exception& error) {
                        failures[t] = error.what();
                    }
                }
            });
        }
    }
    std::set<path> names;
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(failures[t], "");
        for (const auto& [written, text] : results[t]) {
            names.insert(written);
            EXPECT_EQ(contents(written), text) << written;
        }
    }
    // 8 × 4 = 32 different names: had two threads been given the same one, the set would be
    // smaller.
    EXPECT_EQ(names.size(), size_t{kThreads * kEach});
    EXPECT_EQ(names.count(folder / "Animation.gif"), 0u);
    EXPECT_EQ(contents(folder / "Animation.gif"), "old");
    // The 32 new files and the old one, 33 in all.
    EXPECT_EQ(folder.names().size(), size_t{kThreads * kEach + 1});
    EXPECT_TRUE(temporary.names().empty());
}

TEST(PublishAcrossFileSystems, CopiesIntoTheFolderAndStillNeverReplaces) {
    // Without a second file system the move would succeed directly and the copy would go untested.
    if (!ScratchFolder::onAnotherFileSystem("/dev/shm")) {
        GTEST_SKIP() << "/dev/shm is not a separate file system here";
    }
    ScratchFolder temporary("/dev/shm");
    ScratchFolder folder;
    TemporaryFolderOverride tmpdir(temporary.path());
    folder.write("Animation.gif", "old");

    path written = publish(bytesOf("GIF89a new"), folder / "Animation.gif");
    EXPECT_EQ(written, folder / "Animation 2.gif");
    EXPECT_EQ(contents(written), "GIF89a new");
    EXPECT_EQ(contents(folder / "Animation.gif"), "old");
    EXPECT_EQ(permissions(written), 0644 & ~processUmask());
    // The listing shows that the intermediate copy did not stay beside the result.
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"Animation 2.gif", "Animation.gif"}));
    EXPECT_TRUE(temporary.names().empty());
}
