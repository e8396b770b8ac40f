// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/PrivateFiles.h"

#include "platform/PlatformError.h"
#include "tests/core/ScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Checks that private folders and files are open to their user alone, that existing files and
// links are neither replaced nor written through, and that leftovers are removed by prefix. Modes
// are read with lstat, so a link reports itself and not its target. If lstat fails, the zeroed
// struct gives mode 0, which matches none of the expected modes.
mode_t modeOf(const fs::path& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode & 07777;
}

const std::vector<uint8_t> gif{'G', 'I', 'F', '8', '9', 'a'};

TEST(PrivateFiles, TheFolderIsMadeOrNarrowedToItsUserAlone) {
    ScratchFolder scratch;
    // "runtime" does not exist either, so the missing parent has to be made too.
    const fs::path made = scratch / "runtime" / "orvigif";
    makePrivateFolder(made);
    EXPECT_EQ(modeOf(made), 0700u);

    const fs::path open = scratch / "open";
    // The mode from create_directory depends on the umask, so chmod then sets exactly 0755.
    fs::create_directory(open);
    ::chmod(open.c_str(), 0755);
    makePrivateFolder(open);
    EXPECT_EQ(modeOf(open), 0700u);
}

TEST(PrivateFiles, ALinkOrAFileInThePlaceOfTheFolderIsRefused) {
    ScratchFolder scratch;
    fs::create_directory(scratch / "elsewhere");
    ::chmod((scratch / "elsewhere").c_str(), 0755);
    fs::create_directory_symlink(scratch / "elsewhere", scratch / "link");
    EXPECT_THROW(makePrivateFolder(scratch / "link"), PlatformError);
    EXPECT_EQ(modeOf(scratch / "elsewhere"), 0755u) << "the link's target is left alone";

    scratch.write("file", "x");
    EXPECT_THROW(makePrivateFolder(scratch / "file"), PlatformError);
    // The parent is a plain file, so no folder can be made for the new one.
    EXPECT_THROW(writePrivateFile(scratch / "file" / "OrviGIF-a.gif", gif), PlatformError);
}

TEST(PrivateFiles, WritesANewFileOnlyItsUserMayReadAndNeverReplacesOne) {
    ScratchFolder scratch;
    // "copies" is not there yet: writePrivateFile makes it, with mode 0700.
    const fs::path file = scratch / "copies" / "OrviGIF-a.gif";
    EXPECT_EQ(writePrivateFile(file, gif), file);
    EXPECT_EQ(contents(file), "GIF89a");
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(modeOf(file.parent_path()), 0700u);

    const fs::path kept = scratch.write("copies/kept.gif", "kept");
    EXPECT_THROW(writePrivateFile(kept, gif), PlatformError);
    EXPECT_EQ(contents(kept), "kept");
    // Writing through this link would overwrite kept.gif, so the link itself must count as an
    // existing file.
    fs::create_symlink(kept, scratch / "copies" / "link.gif");
    EXPECT_THROW(writePrivateFile(scratch / "copies" / "link.gif", gif), PlatformError);
    EXPECT_EQ(contents(kept), "kept");
}

TEST(PrivateFiles, LeftoversAreTheFilesWithThePrefixOnly) {
    ScratchFolder scratch;
    scratch.write("OrviGIF-1.gif", "old");
    scratch.write("OrviGIF-2.gif", "old");
    scratch.write("other.gif", "mine");
    // Has the prefix but is a folder, so it must stay.
    fs::create_directory(scratch / "OrviGIF-folder");
    removeLeftovers(scratch.path(), "OrviGIF-");
    EXPECT_EQ(scratch.names(), (std::vector<std::string>{"OrviGIF-folder", "other.gif"}));
    // A folder that does not exist is no error.
    removeLeftovers(scratch / "missing", "OrviGIF-");
}

}  // namespace
