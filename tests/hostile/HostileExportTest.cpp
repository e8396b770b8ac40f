#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/hostile/Corpus.h"
#include "tests/hostile/Rigs.h"
#include "tests/shell/core/ScratchFolder.h"
#include "tests/support/GifDecoder.h"

namespace {

// A damaged file that import accepted is read again in full at export: that read, too, must end in a
// GIF that decodes or in "Couldn’t finish", never in a crash, a hang or a partial file.
TEST(HostileExport, EveryDamagedFileThatImportedExportsOrFailsCleanly) {
    ScratchFolder corpus;
    ScratchFolder folder;
    ScratchFolder temporary;
    TemporaryFolderOverride privateTemporary(temporary.path());
    const int64_t peakBefore = peakResidentBytes();

    std::vector<HostileFile> files = damagedFixtures(corpus.path());
    for (auto& more : {patchedClips(corpus.path()), misnamedFiles(corpus.path())}) {
        files.insert(files.end(), more.begin(), more.end());
    }
    auto rig = RealEditor::make();
    rig->editor.setFps(2);
    int exported = 0;
    int failed = 0;
    for (const HostileFile& file : files) {
        SCOPED_TRACE(file.how);
        ToolView& editor = rig->editor;
        if (!editor.frames().empty()) {
            editor.select(editor.frames().front().id);
            editor.select(editor.frames().back().id, true, false);
            editor.remove();
        }
        rig->workbench.dismissSheet();
        editor.importFiles({file.path});
        ASSERT_TRUE(settle(rig, "importing " + file.how));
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
            std::filesystem::remove(folder / "Animation.gif");
        } else {
            ++failed;
            EXPECT_EQ(rig->workbench.sheet()->title, "Couldn’t finish");
            EXPECT_FALSE(rig->workbench.sheet()->detail.empty());
        }
        EXPECT_TRUE(folder.names().empty());
    }
    // Most damage that import lets through is harmless; the corpus holds plenty of both kinds.
    EXPECT_GT(exported, 50);
    EXPECT_LT(peakResidentBytes() - peakBefore, int64_t{1} << 30);
    RecordProperty("exported", exported);
    RecordProperty("failed", failed);
}

}  // namespace
