// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "tests/hostile/Corpus.h"
#include "tests/hostile/Interpose.h"
#include "tests/hostile/Rigs.h"
#include "tests/core/ScratchFolder.h"

namespace {

// The same text strerror gives for an errno value, so the tests name a constant such as ENOSPC and
// compare the sheet's detail with its message instead of spelling the message out.
std::string systemText(int error) {
    return std::generic_category().message(error);
}

// A small tmpfs over a folder for the scope's lifetime; only root may mount one.
class TmpfsMount {
public:
    // The effective user is checked first, so without root mount is never called. A refused mount
    // throws nothing: the object stays inert and the caller must ask mounted(), or it would go on
    // working in the ordinary folder underneath.
    TmpfsMount(const std::filesystem::path& folder, const std::string& options, unsigned long flags = 0)
        : folder_(folder) {
        mounted_ = ::geteuid() == 0 && ::mount("tmpfs", folder.c_str(), "tmpfs", flags | MS_NOSUID | MS_NODEV,
                                               options.c_str()) == 0;
    }
    // Undoes the mount only if the constructor made it, so that nothing else mounted on the folder
    // is touched. MNT_DETACH takes the tmpfs out of the tree even while a file on it is still
    // open, where a plain unmount would fail as busy. The files that the mount hid are visible
    // again afterwards.
    ~TmpfsMount() {
        if (mounted_) {
            ::umount2(folder_.c_str(), MNT_DETACH);
        }
    }
    // A copy would unmount the same folder a second time.
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    bool mounted() const noexcept { return mounted_; }

private:
    std::filesystem::path folder_;
    bool mounted_ = false;
};

// Writes into `folder` until its file system is full.
void fill(const std::filesystem::path& folder) {
    int fd = ::open((folder / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // A fatal assertion leaves only this helper; the calling test goes on.
    ASSERT_GE(fd, 0);
    std::vector<char> block(4096, 'x');
    // A write cut short still counts as progress, and the loop ends at the first one that stores
    // nothing. With 4 KB pages, a tmpfs of 64k takes 65536 / 4096 = 16 blocks and refuses the
    // seventeenth.
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    ::write(fd, block.data(), 1);  // the last partial page
    ::close(fd);
}

// A document of the real fixtures (a picture and a 2-second clip at 10 fps) in a folder of its own,
// exported by the real encoder and file helpers with a private temporary folder.
class ExportFaults : public testing::Test {
protected:
    void SetUp() override {
        picture = writeBytes(sources / "picture.png", readBytes(fixturesFolder() / "images/opaque.png"));
        clip = writeBytes(sources / "clip.mp4", readBytes(fixturesFolder() / "video/clip-2s.mp4"));
        // Set before the import because the number of frames depends on it: 2 seconds at 10 fps
        // make 20 frames, and the picture adds one, which gives the 21 checked below.
        rig->editor.setFps(10);
        rig->editor.importFiles({picture, clip});
        ASSERT_TRUE(settle(rig, "the import"));
        ASSERT_EQ(rig->editor.frames().size(), 21u);
        ASSERT_FALSE(rig->workbench.sheet());
    }

    // Saves the document as `destination`; `beforeTheJob` runs once the panel has answered, before the
    // job does.
    void exportAs(const std::filesystem::path& destination, const std::function<void()>& beforeTheJob = {}) {
        // The answer must be in place before exportGIF asks for a destination.
        rig->panels.save = destination;
        rig->editor.exportGIF(false);
        // Proves that the job is still pending here, so a change made by `beforeTheJob` falls
        // between the choice of the destination and the work on it. If this fails, neither the
        // change nor the wait happens, and only this helper returns.
        ASSERT_TRUE(rig->workbench.busy());
        if (beforeTheJob) {
            beforeTheJob();
        }
        ASSERT_TRUE(settle(rig, "the export"));
    }

    // The export ended in "Couldn’t finish" with `detail`, left no staged file and kept nothing.
    void expectFailedCleanly(const std::string& detail) {
        EXPECT_FALSE(rig->workbench.busy());
        // Without a sheet the two lines after it would dereference nothing, so this one is fatal.
        ASSERT_TRUE(rig->workbench.sheet());
        EXPECT_EQ(rig->workbench.sheet()->title, "Couldn’t finish");
        EXPECT_EQ(rig->workbench.sheet()->detail, detail);
        EXPECT_EQ(rig->editor.output(), std::nullopt);
        // The message is built only when the check fails, so front() is never called on an empty
        // list.
        EXPECT_TRUE(temporary.names().empty()) << temporary.names().front();
    }

    std::shared_ptr<RealEditor> rig = RealEditor::make();
    ScratchFolder sources;
    ScratchFolder folder;
    ScratchFolder temporary;
    // Declared after `temporary`, since members are built in order and this one needs its path; it
    // is also undone before that folder goes away.
    TemporaryFolderOverride privateTemporary{temporary.path()};
    std::filesystem::path picture;
    std::filesystem::path clip;
};

TEST_F(ExportFaults, AReadOnlyFolderGetsNothing) {
    folder.write("Animation.gif", "kept");
    std::string expected;
    // The two branches expect different errors: EROFS from the mount for root, EACCES from the
    // folder's permissions for everyone else.
    if (::geteuid() == 0) {
        // Root ignores permissions, but not a read-only file system.
        TmpfsMount readOnly(folder.path(), "size=1m", MS_RDONLY);
        if (!readOnly.mounted()) {
            GTEST_SKIP() << "cannot mount a read-only tmpfs here";
        }
        exportAs(folder / "Animation.gif");
        expectFailedCleanly(systemText(EROFS));
        EXPECT_TRUE(folder.names().empty());  // the tmpfs hides the folder's own files
    } else {
        // Read and execute without write: the folder can still be listed and entered, but no file
        // can be created in it.
        std::filesystem::permissions(folder.path(),
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        exportAs(folder / "Animation.gif");
        // Given back before any check; a fatal failure inside exportAs returns only from that
        // helper, so this line is reached even then.
        std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_all);
        expectFailedCleanly(systemText(EACCES));
    }
    // In the root branch the mount ended with its block, so these lines see the real folder and
    // its first file again.
    EXPECT_EQ(folder.names(), std::vector<std::string>{"Animation.gif"});
    EXPECT_EQ(contents(folder / "Animation.gif"), "kept");
}

TEST_F(ExportFaults, AFolderThatIsGoneOrNoFolderAtPublishing) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> change;
        int error;
    };
    // The two errors tell the cases apart: a missing parent folder gives ENOENT, while a path that
    // leads through an ordinary file gives ENOTDIR.
    const std::vector<Case> cases{
        {"removed", [](const auto& f) { std::filesystem::remove_all(f); }, ENOENT},
        {"replaced by a file",
         [](const auto& f) {
             std::filesystem::remove_all(f);
             writeBytes(f, {'x'});
         },
         ENOTDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's name is also its folder's name, so what one case leaves behind cannot disturb
        // the next.
        const std::filesystem::path place = folder / c.name;
        std::filesystem::create_directories(place);
        exportAs(place / "Animation.gif", [&] { c.change(place); });
        expectFailedCleanly(systemText(c.error));
        if (c.error == ENOENT) {
            EXPECT_FALSE(std::filesystem::exists(place));  // never made again behind the user's back
        } else {
            // The file now standing where the folder was must keep its single byte.
            EXPECT_EQ(readBytes(place), std::vector<uint8_t>{'x'});
        }
    }
}

TEST_F(ExportFaults, AFullFileSystemKeepsNoPartOfTheFile) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "filling a file system needs a tmpfs of our own, which needs root";
    }
    {
        // The folder is full: the staged file is copied over and the copy runs out of room.
        TmpfsMount small(folder.path(), "size=64k");
        if (!small.mounted()) {
            GTEST_SKIP() << "cannot mount a tmpfs here";
        }
        fill(folder.path());
        exportAs(folder / "Animation.gif");
        expectFailedCleanly(systemText(ENOSPC));
        // Only the filler remains, so the partly copied file was removed. The list is read while
        // the tmpfs is still mounted.
        EXPECT_EQ(folder.names(), std::vector<std::string>{"filler"});
    }
    {
        // The temporary folder is full: the staged file cannot be written.
        TmpfsMount small(temporary.path(), "size=64k");
        ASSERT_TRUE(small.mounted());  // mounting worked a moment ago
        fill(temporary.path());
        exportAs(folder / "Animation.gif");
        // expectFailedCleanly does not fit here, because it wants an empty temporary folder and
        // this one holds the filler.
        EXPECT_EQ(rig->workbench.sheet()->detail, systemText(ENOSPC));
        EXPECT_EQ(temporary.names(), std::vector<std::string>{"filler"});
        EXPECT_TRUE(folder.names().empty());
    }
}

TEST_F(ExportFaults, WithoutRenameWithoutReplacingOrLinksTheFinalNameIsCreatedAndWritten) {
    struct Case {
        const char* name;
        // The errno values that rename and link are made to fail with in this case.
        int rename;
        int link;
    };
    const std::vector<Case> cases{
        {"both refused", EPERM, EPERM},
        {"neither implemented", ENOSYS, ENOSYS},
        {"no such rename flag, links refused", EINVAL, EPERM},
        {"rename refused, no links", EPERM, EOPNOTSUPP},
    };
    folder.write("Animation.gif", "kept");
    // Exported before any call is made to fail, to have the right bytes for comparison. It is
    // removed again so that the exact folder listings below hold.
    exportAs(folder / "Reference.gif");
    const std::string reference = contents(folder / "Reference.gif");
    std::filesystem::remove(folder / "Reference.gif");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        failRenames(c.rename);
        failLinks(c.link);
        exportAs(folder / "Animation.gif");
        // Both failures are switched off before the first fatal check, which would otherwise leave
        // the test with them still on.
        failRenames(0);
        failLinks(0);
        ASSERT_TRUE(rig->workbench.sheet());
        // "Animation.gif" is taken, so the export moves on to the next numbered name, and the
        // sheet names the file really written.
        EXPECT_EQ(rig->workbench.sheet()->detail, "Animation 2.gif");
        EXPECT_EQ(contents(folder / "Animation 2.gif"), reference);
        EXPECT_EQ(contents(folder / "Animation.gif"), "kept");
        // A file created directly under its final name gets the usual mode: 0644 under a umask of
        // 022, 0600 under 077.
        EXPECT_EQ(permissions(folder / "Animation 2.gif"), 0644 & ~processUmask());
        EXPECT_EQ(folder.names(), (std::vector<std::string>{"Animation 2.gif", "Animation.gif"}));
        EXPECT_TRUE(temporary.names().empty());
        // Frees the name, so the next case arrives at "Animation 2.gif" again and not at a later
        // number.
        std::filesystem::remove(folder / "Animation 2.gif");
    }

    // A write into the final name that fails takes the name away again.
    failRenames(EPERM);
    failLinks(EPERM);
    // With rename and link refused as well, the export gets as far as writing under the final name
    // before fsync reports EIO.
    failFsyncs(EIO);
    exportAs(folder / "Animation.gif");
    failRenames(0);
    failLinks(0);
    failFsyncs(0);
    ASSERT_TRUE(rig->workbench.sheet());
    EXPECT_EQ(rig->workbench.sheet()->title, "Couldn’t finish");
    EXPECT_EQ(rig->workbench.sheet()->detail, systemText(EIO));
    EXPECT_TRUE(temporary.names().empty());
    EXPECT_EQ(folder.names(), std::vector<std::string>{"Animation.gif"});
}

TEST_F(ExportFaults, WithoutATemporaryFolderTheFileIsStagedBesideTheDestination) {
    // Replaces the fixture's own override until the test ends. The path does not exist, and the
    // empty listing at the end shows that it was not created either.
    TemporaryFolderOverride missing(temporary / "missing");
    exportAs(folder / "Animation.gif");
    ASSERT_TRUE(rig->workbench.sheet());
    EXPECT_EQ(rig->workbench.sheet()->detail, "Animation.gif");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"Animation.gif"});
    EXPECT_TRUE(temporary.names().empty());
}

TEST_F(ExportFaults, ANameAtTheLengthLimitIsNeverShortenedOrReplaced) {
    // 251 letters and the 4 bytes of ".gif" make 255, the usual limit for one name. The name is
    // taken, and adding " 2" would need 257 bytes, hence ENAMETOOLONG.
    const std::string name = std::string(251, 'a') + ".gif";  // 255 bytes: the numbered names are longer
    folder.write(name, "kept");
    exportAs(folder / name);
    expectFailedCleanly(systemText(ENAMETOOLONG));
    EXPECT_EQ(folder.names(), std::vector<std::string>{name});
    EXPECT_EQ(contents(folder / name), "kept");
}

TEST_F(ExportFaults, ASourceChangedSinceImportFailsTheExportAndWritesNothing) {
    struct Case {
        const char* name;
        std::function<void()> change;
        std::string detail;  // empty: the video decoder's own words
    };
    const std::vector<Case> cases{
        {"picture deleted", [this] { std::filesystem::remove(picture); }, "Couldn’t read picture.png."},
        {"picture emptied", [this] { writeBytes(picture, {}); }, "Couldn’t read picture.png."},
        {"picture cut in half",
         [this] {
             std::vector<uint8_t> bytes = readBytes(picture);
             bytes.resize(bytes.size() / 2);
             writeBytes(picture, bytes);
         },
         "Couldn’t read picture.png."},
        {"picture now declares 60000 × 60000", [this] { writeBytes(picture, greyPng(60000, 60000, true)); },
         "Couldn’t read picture.png."},
        {"picture replaced by a folder",
         [this] {
             // The file has to go first, as a folder cannot be created over it.
             std::filesystem::remove(picture);
             std::filesystem::create_directory(picture);
         },
         "Couldn’t read picture.png."},
        {"clip deleted", [this] { std::filesystem::remove(clip); }, ""},
        {"clip emptied", [this] { writeBytes(clip, {}); }, ""},
        {"clip cut in half",
         [this] {
             std::vector<uint8_t> bytes = readBytes(clip);
             bytes.resize(bytes.size() / 2);
             writeBytes(clip, bytes);
         },
         ""},
        {"clip now shorter than its frames",
         [this] { writeBytes(clip, readBytes(fixturesFolder() / "video/clip-0.01s.mp4")); }, ""},
    };
    // Both sources are kept in memory before the first case, because the cases overwrite or delete
    // the only copies that the document refers to.
    const std::vector<uint8_t> pictureBytes = readBytes(picture);
    const std::vector<uint8_t> clipBytes = readBytes(clip);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        exportAs(folder / "Animation.gif");
        // The decoder's wording is not fixed here, only that there is some. Passing the sheet's
        // own detail on makes that comparison trivially true and still runs the remaining checks.
        if (c.detail.empty()) {
            ASSERT_TRUE(rig->workbench.sheet());
            EXPECT_EQ(rig->workbench.sheet()->title, "Couldn’t finish");
            EXPECT_FALSE(rig->workbench.sheet()->detail.empty());
            expectFailedCleanly(rig->workbench.sheet()->detail);
        } else {
            expectFailedCleanly(c.detail);
        }
        EXPECT_TRUE(folder.names().empty());
        // One case leaves a folder at this path, which must be cleared before a file can be
        // written there. remove_all also accepts a path that is already gone, as after the deleted
        // case.
        std::filesystem::remove_all(picture);
        writeBytes(picture, pictureBytes);
        writeBytes(clip, clipBytes);
    }
    // With its sources back, the same document exports.
    exportAs(folder / "Animation.gif");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"Animation.gif"});
    EXPECT_TRUE(temporary.names().empty());
}

}  // namespace
