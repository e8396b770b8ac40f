// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/FileHelpers.h"

#include "encoder/Cancellation.h"
#include "platform/PlatformError.h"
#include "core/FileHelpersTesting.h"
#include "core/ToolError.h"
#include "tests/core/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using std::filesystem::path;

namespace {

// A staged file in a private temporary folder and an empty destination folder, both in the build tree.
class InstallOutput : public ::testing::Test {
protected:
    ScratchFolder temporary;
    ScratchFolder folder;
    // Has to come after `temporary` and before `staged`: stagedFile() looks up the temporary
    // folder, which must already be the private one.
    TemporaryFolderOverride tmpdir{temporary.path()};
    path destination = folder / "Animation.gif";
    // stagedFile() only makes up a name, so the fixture creates the file itself, with contents
    // that the tests can recognise at the destination.
    path staged = temporary.write(stagedFile(destination).filename().string(), "GIF89a new");

    bool stagedIsLeft() const { return std::filesystem::exists(staged); }
};

const std::string kNoFreeName = "Couldn’t find an unused filename in the selected folder.";

}  // namespace

TEST_F(InstallOutput, TriesTheNameThenNumbersTwoToTenThousandAndGivesUp) {
    std::vector<path> tried;
    // A move passed to installOutput returns 0 for success or an errno value. EEXIST means that
    // the name is taken and the next one should be tried.
    auto allTaken = [&tried](const path&, const path& target) {
        tried.push_back(target);
        return EEXIST;
    };
    try {
        installOutput(staged, destination, allTaken);
        FAIL() << "no error";
    } catch (const ToolError& error) {
        EXPECT_EQ(error.message(), kNoFreeName);
    }
    ASSERT_EQ(tried.size(), 10000u);
    // The plain name counts as the first, so index i holds number i + 1 and there is no "Animation
    // 1.gif".
    EXPECT_EQ(tried[0], destination);
    EXPECT_EQ(tried[1], folder / "Animation 2.gif");
    EXPECT_EQ(tried[2], folder / "Animation 3.gif");
    EXPECT_EQ(tried.back(), folder / "Animation 10000.gif");
    EXPECT_TRUE(stagedIsLeft());
}

TEST_F(InstallOutput, TheTenThousandthNameIsStillUsed) {
    int tries = 0;
    // Reports success on the last permitted try without moving anything, so only the returned path
    // can be checked.
    auto freeAtLast = [&tries](const path&, const path&) { return ++tries < 10000 ? EEXIST : 0; };
    EXPECT_EQ(installOutput(staged, destination, freeAtLast), folder / "Animation 10000.gif");
}

TEST_F(InstallOutput, AFailedMoveOntoAFreeNameFailsWithTheSystemsText) {
    // The same failure on a taken name just means the name is taken; a dangling symlink is taken.
    std::filesystem::create_symlink(folder / "gone.gif", destination);
    std::vector<path> tried;
    auto denied = [&tried](const path&, const path& target) {
        tried.push_back(target);
        return EACCES;
    };
    try {
        installOutput(staged, destination, denied);
        FAIL() << "no error";
    } catch (const PlatformError& error) {
        EXPECT_STREQ(error.what(), std::strerror(EACCES));
    }
    // The first name is occupied by the link, so its EACCES leads on to the next name. Nothing is
    // at "Animation 2.gif", so there the same error is final and is thrown.
    EXPECT_EQ(tried, (std::vector<path>{destination, folder / "Animation 2.gif"}));
    EXPECT_TRUE(stagedIsLeft());
}

TEST_F(InstallOutput, AMissingFolderFailsAndKeepsTheStagedFile) {
    try {
        // No move is passed in, so this goes through the real one.
        installOutput(staged, folder / "missing" / "Animation.gif");
        FAIL() << "no error";
    } catch (const PlatformError& error) {
        EXPECT_STREQ(error.what(), std::strerror(ENOENT));
    }
    EXPECT_TRUE(stagedIsLeft());
}

TEST_F(InstallOutput, CancelledBeforeTheFirstTryTouchesNothing) {
    std::stop_source stop;
    stop.request_stop();
    // installOutput takes no token as an argument; the scope is how the stop request reaches it.
    CancellationScope scope(stop.get_token());
    EXPECT_THROW(installOutput(staged, destination), TaskCancelled);
    EXPECT_TRUE(stagedIsLeft());
    EXPECT_TRUE(folder.names().empty());
}

TEST_F(InstallOutput, CancelledBetweenTriesStopsTrying) {
    std::stop_source stop;
    CancellationScope scope(stop.get_token());
    int tries = 0;
    auto takenThenCancel = [&](const path&, const path&) {
        ++tries;
        // The stop arrives during the first try. EEXIST alone would lead to a second name, so a
        // count of one shows that the request is noticed between tries.
        stop.request_stop();
        return EEXIST;
    };
    EXPECT_THROW(installOutput(staged, destination, takenThenCancel), TaskCancelled);
    EXPECT_EQ(tries, 1);
    EXPECT_TRUE(stagedIsLeft());
}

TEST_F(InstallOutput, ASymlinkIsNeverFollowedOrReplaced) {
    // The link's target does not exist. A check that followed the link would take the name for
    // free, and a write through it would create elsewhere.gif.
    std::filesystem::create_symlink(folder / "elsewhere.gif", destination);
    EXPECT_EQ(installOutput(staged, destination), folder / "Animation 2.gif");
    EXPECT_TRUE(std::filesystem::is_symlink(destination));
    EXPECT_FALSE(std::filesystem::exists(folder / "elsewhere.gif"));
    EXPECT_EQ(contents(folder / "Animation 2.gif"), "GIF89a new");
}

TEST_F(InstallOutput, TheInstalledFileIsTheUsersDocumentNotAPrivateFile) {
    // The staged file starts as 0600, and that mode must not survive the move. The result is 0644
    // less the umask: 0644 with a umask of 022, 0640 with 027.
    std::filesystem::permissions(staged,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    path installed = installOutput(staged, destination);
    EXPECT_EQ(permissions(installed), 0644 & ~processUmask());
    EXPECT_FALSE(stagedIsLeft());
}

// Another file system is simulated by a move that refuses the staged file with EXDEV.
TEST_F(InstallOutput, AcrossFileSystemsCopiesIntoTheFolderFirst) {
    folder.write("Animation.gif", "GIF89a old");
    std::vector<path> sources;
    auto otherDevice = [&](const path& source, const path& target) {
        sources.push_back(source);
        // Only the staged file is refused. The copy made in the destination folder has another
        // path and gets the real move.
        return source == staged ? EXDEV : moveWithoutReplacing(source, target);
    };
    EXPECT_EQ(installOutput(staged, destination, otherDevice), folder / "Animation 2.gif");
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"Animation 2.gif", "Animation.gif"}));
    EXPECT_EQ(contents(folder / "Animation 2.gif"), "GIF89a new");
    EXPECT_EQ(contents(destination), "GIF89a old");
    EXPECT_EQ(permissions(folder / "Animation 2.gif"), 0644 & ~processUmask());
    EXPECT_FALSE(stagedIsLeft());

    // The staged file is copied once, then the copy tries every name.
    ASSERT_EQ(sources.size(), 3u);
    // First the staged file is refused with EXDEV, then the copy fails on "Animation.gif" and
    // succeeds on "Animation 2.gif": three moves in all.
    EXPECT_EQ(sources[0], staged);
    // The copy lies in the destination folder itself, so its final move stays within one file
    // system.
    EXPECT_EQ(sources[1].parent_path(), folder.path());
    // The second name is tried with the same copy, not with a new one.
    EXPECT_EQ(sources[2], sources[1]);
    // The leading dot keeps the copy hidden in the user's folder until it has its final name.
    EXPECT_TRUE(sources[1].filename().string().starts_with(".orvi-"));
}

TEST_F(InstallOutput, AcrossFileSystemsAFailureLeavesNoCopyBehind) {
    auto otherDeviceAllTaken = [this](const path& source, const path&) {
        // The copy is made after EXDEV and then finds each name taken. The error must remove that
        // copy but keep the staged file, which is still the only complete output.
        return source == staged ? EXDEV : EEXIST;
    };
    EXPECT_THROW(installOutput(staged, destination, otherDeviceAllTaken), ToolError);
    EXPECT_TRUE(folder.names().empty());
    EXPECT_TRUE(stagedIsLeft());
}
