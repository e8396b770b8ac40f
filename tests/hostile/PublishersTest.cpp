// SPDX-License-Identifier: GPL-3.0-or-later
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/FileHelpers.h"
#include "tests/core/ScratchFolder.h"

namespace {

// Many publishers at once onto one name whose staged files lie on another file system, so that each
// copies its file into the folder before taking a name: every one gets a name of its own, the copies
// never collide, and nothing is replaced or left behind.
TEST(Publishers, ManyAtOnceAcrossFileSystemsEachGetTheirOwnName) {
    if (!ScratchFolder::onAnotherFileSystem("/dev/shm")) {
        GTEST_SKIP() << "/dev/shm is not a separate file system here";
    }
    ScratchFolder temporary("/dev/shm");
    ScratchFolder folder;
    TemporaryFolderOverride tmpdir(temporary.path());
    folder.write("Animation.gif", "old");
    folder.write("Animation 3.gif", "older");

    constexpr int threads = 12;
    std::vector<std::filesystem::path> written(threads);
    std::vector<std::string> failures(threads);
    {
        std::vector<std::jthread> running;
        for (int t = 0; t < threads; ++t) {
            running.emplace_back([&, t] {
                const std::string text = "GIF89a from publisher " + std::to_string(t);
                try {
                    written[t] = publish({reinterpret_cast<const uint8_t*>(text.data()), text.size()},
                                         folder / "Animation.gif");
                } catch (const std::exception& error) {
                    failures[t] = error.what();
                }
            });
        }
    }
    std::set<std::filesystem::path> names;
    for (int t = 0; t < threads; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(failures[t], "");
        EXPECT_TRUE(names.insert(written[t]).second);
        EXPECT_EQ(contents(written[t]), "GIF89a from publisher " + std::to_string(t));
    }
    EXPECT_FALSE(names.contains(folder / "Animation.gif"));
    EXPECT_FALSE(names.contains(folder / "Animation 3.gif"));
    EXPECT_EQ(contents(folder / "Animation.gif"), "old");
    EXPECT_EQ(contents(folder / "Animation 3.gif"), "older");
    EXPECT_EQ(folder.names().size(), static_cast<size_t>(threads + 2));  // no partial copy left
    EXPECT_TRUE(temporary.names().empty());
}

}  // namespace
