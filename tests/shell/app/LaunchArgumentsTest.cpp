// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/app/LaunchArguments.h"

#include "shell/app/OpenMessage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using std::filesystem::path;
using Paths = std::vector<path>;

namespace {

// One row of the table below. `files` is compared in full and in order, while `skipped` is only a
// count, left at 0 by rows that skip nothing.
struct ArgumentsCase {
    const char* name;
    std::vector<std::string> arguments;
    Paths files;
    size_t skipped = 0;
};

TEST(LaunchArgumentsTest, FilesAndFileURLsBecomeAbsolutePathsInOrder) {
    // Relative names are resolved against /home/u: `../c.jpg` climbs one level to /home/c.jpg, and
    // /tmp/b.mov stays as it is. In the URLs %20 becomes a space and the two bytes %C3%A9 become
    // é, while everything from `?` on is cut off.
    const std::vector<ArgumentsCase> cases{
        {"relative and absolute",
         {"a.png", "/tmp/b.mov", "../c.jpg"},
         {"/home/u/a.png", "/tmp/b.mov", "/home/c.jpg"}},
        {"file URLs as the desktop entry passes them",
         {"file:///home/u/My%20Clip.mp4", "file://localhost/tmp/x.png"},
         {"/home/u/My Clip.mp4", "/tmp/x.png"}},
        {"UTF-8 escapes", {"file:///tmp/caf%C3%A9.png"}, {"/tmp/café.png"}},
        {"a query is no part of the name", {"FILE:///tmp/a.png?x=1#y"}, {"/tmp/a.png"}},
        {"after -- a dash is a file", {"--", "-odd.png", "--help"}, {"/home/u/-odd.png", "/home/u/--help"}},
        {"a lone dash is a file name", {"-"}, {"/home/u/-"}},
        {"a colon alone makes no URL", {"clip:final.mp4"}, {"/home/u/clip:final.mp4"}},
        {"empty arguments are dropped", {"", "a.png"}, {"/home/u/a.png"}},
        {"web addresses are skipped", {"https://example.org/a.png", "b.png"}, {"/home/u/b.png"}, 1},
        {"other hosts are skipped", {"file://server/share/a.png"}, {}, 1},
        {"malformed escapes are skipped", {"file:///tmp/a%2.png", "file:///tmp/a%zz.png"}, {}, 2},
        {"NUL escapes are skipped", {"file:///tmp/a%00.png"}, {}, 1},
        {"a file URL without a path is skipped", {"file://"}, {}, 1},
    };
    for (const ArgumentsCase& c : cases) {
        SCOPED_TRACE(c.name);
        const LaunchArguments parsed = parseLaunchArguments(c.arguments, "/home/u");
        EXPECT_EQ(parsed.files, c.files);
        // A skipped argument does not fail the launch, so `error` must stay unset even in rows
        // where nothing is left to open.
        EXPECT_EQ(parsed.skipped.size(), c.skipped);
        EXPECT_FALSE(parsed.error);
        EXPECT_FALSE(parsed.help);
    }
}

TEST(LaunchArgumentsTest, OptionsAndUnknownOptions) {
    EXPECT_TRUE(parseLaunchArguments({"--help"}, "/").help);
    EXPECT_TRUE(parseLaunchArguments({"-h"}, "/").help);
    EXPECT_TRUE(parseLaunchArguments({"a.png", "--version"}, "/").version);

    const LaunchArguments unknown = parseLaunchArguments({"a.png", "--frobnicate", "b.png"}, "/");
    // `error` is dereferenced next, so an unset one has to end the test here.
    ASSERT_TRUE(unknown.error);
    EXPECT_EQ(*unknown.error, "orvigif: unknown option “--frobnicate”. Try “orvigif --help”.");

    const LaunchArguments skipped = parseLaunchArguments({"https://example.org/x.gif"}, "/");
    ASSERT_EQ(skipped.skipped.size(), 1U);
    EXPECT_EQ(skipped.skipped[0],
              "orvigif: only files on this computer can be opened: https://example.org/x.gif");
}

TEST(OpenMessageTest, FilesRoundTripAndAnEmptyListMeansComeForward) {
    // The line break in the second path shows that entries are ended by a NUL and not by a
    // newline.
    const Paths files{"/home/u/a b.png", "/tmp/line\nbreak.mov", "/tmp/ünï.jpg"};
    EXPECT_EQ(OpenMessage::decode(OpenMessage::encode(files)), files);
    // An empty vector is a valid message, unlike the nullopt that the next test expects for a bad
    // one.
    EXPECT_EQ(OpenMessage::decode(OpenMessage::encode({})), Paths{});
    // Decoding also normalises: /a/../b.png comes back as /b.png.
    EXPECT_EQ(OpenMessage::decode(std::string(OpenMessage::magic) + "/a/../b.png" + '\0'), Paths{"/b.png"});
}

TEST(OpenMessageTest, AnythingButAbsolutePathsInvalidatesTheWholeMessage) {
    const std::string magic(OpenMessage::magic);
    // Built by count, because converting the literal "\0" to a string stops at the NUL and would
    // give an empty one.
    const std::string nul(1, '\0');
    // The row with the long path holds a slash and maximumPath letters, one byte more than
    // maximumPath.
    const std::vector<std::pair<const char*, std::string>> cases{
        {"no magic", "/tmp/a.png" + nul},
        {"another version", "orvigif-open/2\n/tmp/a.png" + nul},
        {"a relative path", magic + "/tmp/a.png" + nul + "b.png" + nul},
        {"an empty entry", magic + "/tmp/a.png" + nul + nul},
        {"cut short", magic + "/tmp/a.png"},
        {"a path too long", magic + "/" + std::string(OpenMessage::maximumPath, 'a') + nul},
        {"too large", magic + std::string(OpenMessage::maximumSize, '/')},
        {"nothing at all", ""},
    };
    for (const auto& [name, message] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(OpenMessage::decode(message), std::nullopt);
    }
}

}  // namespace
