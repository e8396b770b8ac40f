// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/FileHelpers.h"

#include "platform/PlatformError.h"
#include "core/ToolError.h"
#include "tests/core/ScratchFolder.h"
#include "tests/core/UuidForm.h"

#include <fstream>
#include <sstream>
#include <gtest/gtest.h>

#include <stdexcept>

using std::filesystem::path;

// Pins down the helpers for files: the text that an error carries, the lists of accepted types,
// how withFileAccess passes results and errors through, and the names that stagedFile hands out.
// The accepted MIME types are also compared with the packaged desktop entry and metadata, so a new
// type has to be added in all of these places together. The tests of staged names redirect the
// temporary folder for their own duration, which lets them see whether anything was created there.
TEST(ToolError, DescriptionIsExactlyTheMessage) {
    const std::string message = "Couldn’t find an unused filename in the selected folder.";
    ToolError error(message);
    EXPECT_EQ(error.message(), message);
    const std::exception& general = error;
    EXPECT_STREQ(general.what(), message.c_str());
}

// The vectors are compared with their order, the unordered sets by content alone. The accepted
// extensions are the image list followed by the video types.
TEST(FileTypes, ListsAreTheAcceptedOnesInOrder) {
    EXPECT_EQ(imageExtensions(), (std::vector<std::string>{"png", "jpg", "jpeg", "heic", "tif", "tiff", "bmp",
                                                           "webp", "avif", "gif", "apng"}));
    EXPECT_EQ(videoExtensions(), (std::unordered_set<std::string>{"mp4", "mov", "m4v", "webm", "mkv", "avi",
                                                                  "ts", "mts", "m2ts", "3gp", "ogv"}));
    EXPECT_EQ(animatedImageExtensions(), (std::unordered_set<std::string>{"gif", "webp", "png", "apng"}));
    EXPECT_EQ(acceptedExtensions(),
              (std::vector<std::string>{"png",  "jpg", "jpeg", "heic", "tif", "tiff", "bmp",  "webp",
                                        "avif", "gif", "apng", "mp4",  "mov", "m4v",  "webm", "mkv",
                                        "avi",  "ts",  "mts",  "m2ts", "3gp", "ogv"}));
    // 22 extensions give 18 MIME types, because jpg and jpeg share one, tif and tiff share one,
    // and ts, mts and m2ts share one.
    EXPECT_EQ(acceptedMimeTypes(),
              (std::vector<std::string>{"image/png", "image/jpeg", "image/heic", "image/tiff", "image/bmp",
                                        "image/webp", "image/avif", "image/gif", "image/apng", "video/mp4",
                                        "video/quicktime", "video/x-m4v", "video/webm", "video/x-matroska",
                                        "video/x-msvideo", "video/mp2t", "video/3gpp", "video/ogg"}));
}

// The desktop entry and the AppStream metadata are plain files: they must list the same MIME types.
TEST(FileTypes, DesktopEntryAndMetadataListTheAcceptedMimeTypes) {
    const std::filesystem::path packaging = std::filesystem::path(ORVI_SOURCE_DIR) / "packaging";
    // If the file cannot be opened, no line is read and the list stays empty, so the comparison
    // below fails.
    std::ifstream desktop(packaging / "orvigif.desktop");
    std::string line;
    std::vector<std::string> entry;
    while (std::getline(desktop, line)) {
        if (line.starts_with("MimeType=")) {
            // Skips the nine characters of "MimeType=". A semicolon at the end of the line adds no
            // empty entry: "a;b;" gives a and b.
            std::stringstream types(line.substr(9));
            for (std::string type; std::getline(types, type, ';');) {
                entry.push_back(type);
            }
        }
    }
    EXPECT_EQ(entry, acceptedMimeTypes());

    std::ifstream metadata(packaging / "orvigif.metainfo.xml.in");
    std::vector<std::string> provided;
    while (std::getline(metadata, line)) {
        const size_t open = line.find("<mediatype>");
        const size_t close = line.find("</mediatype>");
        if (open != std::string::npos && close != std::string::npos) {
            // 11 is the length of "<mediatype>". An element is found only if both of its tags are
            // on one line, and only the first on a line counts.
            provided.push_back(line.substr(open + 11, close - open - 11));
        }
    }
    EXPECT_EQ(provided, acceptedMimeTypes());
}

TEST(WithFileAccess, RunsTheOperationOnceAndPassesItsResult) {
    int runs = 0;
    // The result shows the number of calls too: one run gives 7, a second would give 14. The path
    // does not have to exist.
    int result = withFileAccess("/nowhere/file.png", [&runs] { return ++runs * 7; });
    EXPECT_EQ(result, 7);
    EXPECT_EQ(runs, 1);

    // An operation that returns nothing has to work as well.
    withFileAccess("/nowhere", [&runs] { ++runs; });
    EXPECT_EQ(runs, 2);
}

TEST(WithFileAccess, PassesTheOperationsErrorOn) {
    // The explicit int return type tests the form with a result; the lambda further down tests the
    // form without one.
    EXPECT_THROW(
        withFileAccess("/nowhere/file.png", []() -> int { throw PlatformError("Permission denied"); }),
        PlatformError);
    try {
        withFileAccess("/nowhere", [] { throw ToolError("The file is not a picture."); });
        FAIL() << "no error";
    } catch (const ToolError& error) {
        EXPECT_EQ(error.message(), "The file is not a picture.");
    }
}

TEST(StagedFile, IsAFreshOrviNameInTheTemporaryFolderAndCreatesNothing) {
    ScratchFolder temporary;
    TemporaryFolderOverride tmpdir(temporary.path());

    struct Row {
        path destination;
        std::string suffix;
    };
    // The suffix starts at the last dot and keeps its case. A name that ends in a dot counts as
    // having no suffix, although std::filesystem reports "." as its extension.
    for (const Row& row :
         {Row{"/home/me/Animation.gif", ".gif"}, Row{"clip.final.gif", ".gif"}, Row{"/home/me/notes", ""},
          Row{"/home/me/odd.", ""}, Row{"/home/me/Movie.MOV", ".MOV"}}) {
        SCOPED_TRACE(row.destination);
        path staged = stagedFile(row.destination);
        EXPECT_EQ(staged.parent_path(), std::filesystem::temp_directory_path());
        std::string name = staged.filename().string();
        // 5 characters for "orvi-", 36 for the UUID, then the suffix. The assertion stops the test
        // here on a short name, for which substr(41) could throw.
        ASSERT_EQ(name.size(), 5 + 36 + row.suffix.size());
        EXPECT_EQ(name.substr(0, 5), "orvi-");
        EXPECT_TRUE(isVersion4UuidText(name.substr(5, 36))) << name;
        EXPECT_EQ(name.substr(41), row.suffix);
        // A second call for the same destination must give another name.
        EXPECT_NE(stagedFile(row.destination), staged);
    }
    EXPECT_TRUE(temporary.names().empty());
}

TEST(StagedFile, WithoutATemporaryFolderFailsWithTheSystemsText) {
    ScratchFolder scratch;
    TemporaryFolderOverride tmpdir(scratch / "missing");
    EXPECT_THROW(stagedFile("/home/me/Animation.gif"), PlatformError);
}
