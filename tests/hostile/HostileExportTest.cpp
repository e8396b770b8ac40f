// SPDX-License-Identifier: GPL-3.0-or-later
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/hostile/Corpus.h"
#include "tests/hostile/Rigs.h"
#include "tests/core/ScratchFolder.h"
#include "tests/support/GifDecoder.h"

namespace {

// Which part of the corpus a case exports.
enum class Part { damagedImages, damagedClips, patchedClips };

// Patched clips return early, joined by the misnamed and lying files. The other two parts split
// one set, the damaged fixtures, by file extension.
std::vector<HostileFile> corpusPart(Part part, const std::filesystem::path& folder) {
    if (part == Part::patchedClips) {
        std::vector<HostileFile> files = patchedClips(folder);
        for (auto& more : {misnamedFiles(folder), lyingPicturesAndContainers(folder)}) {
            files.insert(files.end(), more.begin(), more.end());
        }
        return files;
    }
    std::vector<HostileFile> chosen;
    for (HostileFile& file : damagedFixtures(folder)) {
        const bool video = file.path.extension() == ".mp4" || file.path.extension() == ".mov" ||
                           file.path.extension() == ".m4v";
        // The 30-second clips decode 750 pictures twice and are damaged no differently than the others.
        const bool long30 = file.path.filename().string().starts_with("clip-30");
        // Comparing the two booleans serves both parts: for damagedImages the right side is false,
        // so a .png (false) is kept and a .mp4 (true) is dropped; for damagedClips it is the
        // reverse.
        if (video == (part == Part::damagedClips) && !long30) {
            chosen.push_back(std::move(file));
        }
    }
    return chosen;
}

class HostileExport : public testing::TestWithParam<Part> {};

// A damaged file that import accepted is read again in full at export: that read, too, must end in a
// GIF that decodes or in "Couldn’t finish", never in a crash, a hang or a partial file.
TEST_P(HostileExport, EveryDamagedFileThatImportedExportsOrFailsCleanly) {
    // Inputs, the saved GIF and temporary files each get their own folder, so that the checks
    // below can demand that the last two are empty.
    ScratchFolder corpus;
    ScratchFolder folder;
    ScratchFolder temporary;
    TemporaryFolderOverride privateTemporary(temporary.path());
    // Taken before the corpus is built, so the memory spent building it also counts towards the
    // bound at the end.
    const int64_t peakBefore = peakResidentBytes();

    const std::vector<HostileFile> files = corpusPart(GetParam(), corpus.path());
    auto rig = RealEditor::make();
    rig->editor.setFps(1);
    int exported = 0;
    int failed = 0;
    for (const HostileFile& file : files) {
        SCOPED_TRACE(file.how);
        ToolView& editor = rig->editor;
        // One editor serves all the files, so the frames of the previous one go first; otherwise
        // the frame count below would include them. front() and back() need a non-empty list.
        if (!editor.frames().empty()) {
            editor.select(editor.frames().front().id);
            editor.select(editor.frames().back().id, true, false);
            editor.remove();
        }
        rig->workbench.dismissSheet();
        editor.importFiles({file.path});
        // A fatal check ends the whole test here, since later files would share a rig that has not
        // settled.
        ASSERT_TRUE(settle(rig, "importing " + file.how));
        // A file that import refused has nothing to export and counts as neither exported nor
        // failed.
        if (editor.frames().empty()) {
            continue;
        }
        const size_t frames = editor.frames().size();
        rig->panels.save = folder / "Animation.gif";
        editor.exportGIF(false);
        ASSERT_TRUE(settle(rig, "exporting " + file.how));
        ASSERT_FALSE(rig->workbench.busy());
        ASSERT_TRUE(rig->workbench.sheet());
        EXPECT_TRUE(temporary.names().empty());
        if (rig->workbench.sheet()->title == "GIF saved") {
            ++exported;
            const std::vector<uint8_t> bytes = readBytes(folder / "Animation.gif");
            DecodedGif gif = decodeGif(bytes);
            EXPECT_EQ(gif.images.size(), frames);
            EXPECT_EQ(gif.width, editor.options().width);
            // Deleting the good GIF lets the check after both branches expect an empty folder:
            // after a failure, anything found there is a leftover of the export.
            std::filesystem::remove(folder / "Animation.gif");
        } else {
            ++failed;
            EXPECT_EQ(rig->workbench.sheet()->title, "Couldn’t finish");
            EXPECT_FALSE(rig->workbench.sheet()->detail.empty());
        }
        EXPECT_TRUE(folder.names().empty());
    }
    // Most damage that import lets through is harmless; each part holds plenty of it.
    EXPECT_GT(exported, 20);
    // The peak covers the whole run, so the 1 GiB of growth is shared by all files of the part,
    // not granted to each.
    EXPECT_LT(peakResidentBytes() - peakBefore, int64_t{1} << 30);
    RecordProperty("exported", exported);
    RecordProperty("failed", failed);
}

// GoogleTest appends this to the test's name, so it must be unique and free of spaces and
// punctuation, as in Corpus/HostileExport.[...]/DamagedClips.
std::string partName(const testing::TestParamInfo<Part>& part) {
    switch (part.param) {
        case Part::damagedImages:
            return "DamagedImages";
        case Part::damagedClips:
            return "DamagedClips";
        case Part::patchedClips:
            return "PatchedClips";
    }
    return "Unknown";
}

INSTANTIATE_TEST_SUITE_P(Corpus, HostileExport,
                         testing::Values(Part::damagedImages, Part::damagedClips, Part::patchedClips),
                         partName);

}  // namespace
