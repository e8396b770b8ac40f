// SPDX-License-Identifier: GPL-3.0-or-later
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "editor/ToolView.h"
#include "tests/editor/EditorFixture.h"
#include "tests/core/ScratchFolder.h"
#include "tests/support/GifDecoder.h"

namespace {

using ToolViewImport = EditorTest;

// Runs the editor's import and export jobs against fakes for media, panels, clipboard, timers and
// the background queue. A command such as importFiles or exportGIF queues a job and returns;
// settle() then lets it finish, so whatever a test does between the two happens while the job is
// under way. The import helper does both steps, which is why frames can be read right after it.
// Results are read from the editor's frames, revision and output, and from the workbench's sheet,
// which shows progress, success or failure. Export tests also read the written file back and
// decode it.
mediafakes::FakeClip clipOf(double seconds) {
    mediafakes::FakeClip clip;
    clip.duration = seconds;
    return clip;
}

// A failure in the middle of the list must not end the import. At 10 fps the 0.25 second clip
// gives pictures at 0, 0.1 and 0.2 seconds, while the 40 second clip exceeds the 30 second limit
// and adds none, so 1 + 0 + 3 frames remain.
TEST_F(ToolViewImport, FailedFilesAreReportedAndTheOthersAdded) {
    std::vector<std::pair<std::optional<double>, std::string>> progress;
    // Observers may be told several times about the same file. Comparing with the last recorded
    // message keeps one entry per file, which makes the exact comparison at the end possible.
    Subscription watch = workbench.observers().subscribe([&] {
        if (workbench.busy() && !workbench.message().empty() &&
            (progress.empty() || progress.back().second != workbench.message())) {
            progress.emplace_back(workbench.progress(), workbench.message());
        }
    });
    // The rate has to be set before the import, because it decides how many pictures are taken
    // from a clip.
    editor.setFps(10);
    import({still("first.png"), clip("long.mp4", clipOf(40)), clip("third.mov", clipOf(0.25))});

    ASSERT_EQ(editor.frames().size(), 4u);  // one still and three pictures at 10 fps
    EXPECT_EQ(editor.frames()[0].url, "/in/first.png");
    // Index 0 is the still. The rejected clip leaves no gap, so the third file's pictures follow
    // directly.
    for (size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(editor.frames()[i].url, "/in/third.mov");
        EXPECT_EQ(editor.frames()[i].time->timescale, 10);
    }
    ASSERT_TRUE(workbench.sheet());
    EXPECT_EQ(workbench.sheet()->title, "Some files couldn’t be opened");
    EXPECT_EQ(workbench.sheet()->detail, "long.mp4: Video clips must be 30 seconds or shorter.");
    // The fraction is the number of files already dealt with over the total: 1/3 when the second
    // file starts and 2/3 at the third, with the failed clip counted as dealt with. The first file
    // reports no fraction at all instead of 0.
    const std::vector<std::pair<std::optional<double>, std::string>> expected{
        {std::nullopt, "first.png"}, {1.0 / 3, "long.mp4"}, {2.0 / 3, "third.mov"}};
    EXPECT_EQ(progress, expected);
}

// A clip of 2.05 seconds at 10 fps has pictures at 0/10 to 20/10, which makes 21 frames, yet only
// the two end pictures are read from the video. The frames in between exist without having been
// decoded.
TEST_F(ToolViewImport, WithoutClipPreviewsTheClipIsReadAtItsEndsAndNothingIsEstimated) {
    editor.setFps(10);
    editor.setClipPreviews(GIFMedia::ClipPreviews::ends);
    editor.restartEstimate();
    import({clip("c.mov", clipOf(2.05))});

    ASSERT_EQ(editor.frames().size(), 21u);
    // The fake logs its calls in order, so comparing the whole list also proves that no picture
    // between the first and the last was asked for.
    const std::vector<std::string> expected{"max 320x320", "picture 0/10", "picture 20/10"};
    EXPECT_EQ(media.video.calls, expected);
    EXPECT_EQ(timers.pending(), 0u);  // no estimate waits for its pause
    EXPECT_EQ(background.queued(), 0u);
}

// Each failed file gets its own line in import order. The file name appears twice because the line
// starts with it and the message for an unknown type names it again.
TEST_F(ToolViewImport, FailureLinesAreJoinedByLineFeeds) {
    import({still("x.xcf"), still("y.psd")});
    ASSERT_TRUE(workbench.sheet());
    EXPECT_EQ(workbench.sheet()->detail,
              "x.xcf: x.xcf isn’t an image or video OrviGIF can open.\n"
              "y.psd: y.psd isn’t an image or video OrviGIF can open.");
}

TEST_F(ToolViewImport, OnlyUnreadableFilesStillCountsAsAChange) {
    editor.setSizing(CanvasSizing::largest);
    // Taken after setSizing, which is a change of its own, so a different revision at the end can
    // only come from the import.
    const Uuid before = editor.revision();
    import({"/in/missing.png"});
    EXPECT_TRUE(editor.frames().empty());
    EXPECT_NE(editor.revision(), before);
    ASSERT_TRUE(workbench.sheet());
    // The text after the file name is the system's own message for a missing path.
    EXPECT_EQ(workbench.sheet()->detail, "missing.png: No such file or directory");
}

// An import selects a frame only if the selection is empty at that moment. With B selected, adding
// C leaves B alone.
TEST_F(ToolViewImport, SelectsTheFirstFrameOnlyWhenNothingWasSelected) {
    frames({"A", "B"});
    EXPECT_EQ(selected(), "A");
    EXPECT_EQ(editor.anchor(), ids["A"]);
    editor.select(ids["B"]);
    frames({"C"});
    EXPECT_EQ(selected(), "B");

    // An empty selection takes the first frame of the whole list, not of the new ones.
    editor.select(ids["B"], false, true);
    frames({"D"});
    EXPECT_EQ(selected(), "A");
    EXPECT_EQ(editor.anchor(), ids["A"]);
    EXPECT_FALSE(workbench.sheet());
}

// An import is applied as a whole or not at all. The cancel arrives while the second of three
// files is read, when a.png has been read already, and still no frame is added and the revision
// stays the same. Cancelling is not a failure, so no sheet appears either.
TEST_F(ToolViewImport, CancellingDiscardsEverythingReadSoFar) {
    mediafakes::FakeClip slow = clipOf(1);
    // The fake calls this for the pictures it delivers, which puts the cancel inside the reading
    // of the clip and not between two files.
    slow.onPicture = [this](MediaTime time) {
        if (time.value == 3) {
            workbench.cancelJob();
        }
    };
    const Uuid before = editor.revision();
    import({still("a.png"), clip("clip.mp4", slow), still("b.png")});
    EXPECT_TRUE(editor.frames().empty());
    EXPECT_EQ(editor.revision(), before);
    EXPECT_FALSE(workbench.sheet());
    EXPECT_FALSE(workbench.busy());
}

// importFiles is called directly so that the job is still queued when it is cancelled. The zero
// count of opened images shows that the job looks for a cancel before it touches its first file.
TEST_F(ToolViewImport, CancellingBeforeTheFirstFileStopsAtOnce) {
    editor.importFiles({still("a.png")});
    workbench.cancelJob();
    settle();
    EXPECT_TRUE(editor.frames().empty());
    EXPECT_EQ(media.images.opens, 0);
}

// Files opened before an editor is registered wait in the workbench's pending list. Registration
// empties that list into a single job, whatever number of open calls filled it: three calls with
// four files give one queued import, in the order they were opened.
TEST_F(ToolViewImport, TheOpenBacklogArrivesInOneImportOnRegistration) {
    workbench.open({still("1.png")});
    workbench.open({still("2.png"), still("3.png")});
    workbench.open({still("4.png")});
    editor.registerWithWorkbench();
    EXPECT_TRUE(workbench.pending().empty());
    EXPECT_EQ(background.queued(), 1u);
    settle();
    ASSERT_EQ(editor.frames().size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(editor.frames()[i].url, "/in/" + std::to_string(i + 1) + ".png");
    }
    // With an editor registered, open leads to an import without a further call.
    workbench.open({still("5.png")});
    settle();
    EXPECT_EQ(editor.frames().size(), 5u);
}

// Files that arrive while a job runs are refused, not kept for later. This holds for both ways in,
// the workbench's open and the editor's own importFiles.
TEST_F(ToolViewImport, FilesOpenedDuringAJobAreDropped) {
    frames({"A"});
    editor.registerWithWorkbench();
    ScratchFolder folder;
    panels.save = folder / "Animation.gif";
    editor.exportGIF(false);
    // The rest of the test means something only while the export holds the workbench, so it stops
    // here otherwise.
    ASSERT_TRUE(workbench.busy());
    workbench.open({still("late.png")});
    editor.importFiles({still("later.png")});
    // The one queued job is the export; neither late file added another.
    EXPECT_EQ(background.queued(), 1u);
    settle();
    EXPECT_EQ(order(), "A");
    EXPECT_TRUE(workbench.pending().empty());
}

// Each test gets a new fixture, so it starts with frames A and B imported and an empty folder of
// its own to write into.
class ToolViewExport : public EditorTest {
protected:
    void SetUp() override { frames({"A", "B"}); }
    ScratchFolder folder;
};

// The save panel returns a path that is already taken. The export then picks the next free name,
// Animation 2.gif, and the output, the sheet and the action that shows the file must all refer to
// that name and not to the chosen one.
TEST_F(ToolViewExport, SavingNeverReplacesAFileAndOffersToShowIt) {
    folder.write("Animation.gif", "kept");
    panels.save = folder / "Animation.gif";
    editor.exportGIF(false);
    EXPECT_EQ(panels.suggestedName, "Animation.gif");
    EXPECT_EQ(panels.lastExtensions, std::vector<std::string>{"gif"});
    // Before settle the sheet shows the running job; the same accessor gives the result sheet
    // afterwards.
    ASSERT_TRUE(workbench.sheet());
    EXPECT_EQ(workbench.sheet()->title, "Encoding GIF");
    settle();

    const std::filesystem::path written = folder / "Animation 2.gif";
    EXPECT_EQ(contents(folder / "Animation.gif"), "kept");
    EXPECT_EQ(editor.output(), written);
    ASSERT_TRUE(workbench.sheet());
    EXPECT_EQ(workbench.sheet()->title, "GIF saved");
    EXPECT_EQ(workbench.sheet()->detail, "Animation 2.gif");
    EXPECT_EQ(workbench.sheet()->actionTitle, "Show in Folder");
    const std::string bytes = contents(written);
    // decodeGif takes unsigned bytes while the file was read into a string. The span only points
    // into that string, so the string needs a name and must live until decoding is done.
    const DecodedGif gif = decodeGif(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    EXPECT_EQ(gif.images.size(), 2u);
    EXPECT_EQ(gif.width, 64);

    // The sheet's action reaches the file manager through the dispatcher, so the dispatcher has to
    // be drained before the request can be seen.
    workbench.runSheetAction();
    dispatcher.runAll();
    EXPECT_EQ(fileManager.revealed, std::vector<std::filesystem::path>{written});
}

// A copy is written as a file in the clipboard's folder without asking for a place, and both the
// file's path and its bytes are handed to the clipboard. The folder is open to its owner only, and
// the file can be read and written by the owner alone.
TEST_F(ToolViewExport, CopyingPutsTheGIFOnTheClipboardFromAPrivateFile) {
    clipboard.folder = folder / "copies";
    editor.exportGIF(true);
    EXPECT_EQ(panels.saveShown, 0);
    settle();

    ASSERT_TRUE(editor.output());
    const std::filesystem::path file = *editor.output();
    EXPECT_EQ(file.parent_path(), clipboard.folder);
    EXPECT_EQ(std::filesystem::status(clipboard.folder).permissions(), std::filesystem::perms::owner_all);
    EXPECT_EQ(std::filesystem::status(file).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(file.filename().string().rfind("OrviGIF-", 0), 0u);
    EXPECT_EQ(file.extension(), ".gif");
    // The name is 8 characters of prefix, 36 that vary from copy to copy and 4 for .gif, 48 in
    // total.
    EXPECT_EQ(file.filename().string().size(), std::string("OrviGIF-").size() + 36 + 4);
    EXPECT_EQ(clipboard.sets, 1);
    EXPECT_EQ(clipboard.file, file);
    EXPECT_EQ(std::string(clipboard.bytes.begin(), clipboard.bytes.end()), contents(file));
    EXPECT_EQ(std::string(clipboard.bytes.begin(), clipboard.bytes.begin() + 6), "GIF89a");
    ASSERT_TRUE(workbench.sheet());
    EXPECT_EQ(workbench.sheet()->title, "GIF copied");
    EXPECT_EQ(workbench.sheet()->detail, "You can now paste the animation into another app.");

    // A changed option makes the GIF out of date, so the editor forgets its output. The file
    // itself has to stay, because a paste may still ask for it.
    editor.setDither(true);
    EXPECT_EQ(editor.output(), std::nullopt);
    EXPECT_TRUE(std::filesystem::exists(file));  // the clipboard still refers to it

    // The second copy gets a new name, and the earlier file goes once the clipboard has moved on
    // to the new one. At most the current copy is left behind.
    editor.exportGIF(true);
    settle();
    ASSERT_EQ(clipboard.sets, 2);
    EXPECT_NE(clipboard.file, file);
    EXPECT_FALSE(std::filesystem::exists(file)) << "the copy it replaced is removed";
    EXPECT_TRUE(std::filesystem::exists(clipboard.file));
}

// A plain file occupies the path of the copy folder, so the folder cannot be created. The
// clipboard must be left as it was, and the document still counts as unsaved because nothing was
// delivered.
TEST_F(ToolViewExport, ACopyThatCannotBeWrittenEndsInAReportAndLeavesTheClipboard) {
    folder.write("copies", "a file where the folder would go");
    clipboard.folder = folder / "copies";
    editor.exportGIF(true);
    settle();
    EXPECT_EQ(clipboard.sets, 0);
    EXPECT_EQ(editor.output(), std::nullopt);
    ASSERT_TRUE(workbench.sheet());
    EXPECT_EQ(workbench.sheet()->title, "Couldn’t finish");
    EXPECT_TRUE(editor.unsaved());
}

// The file manager answers later through a callback, so a failure to show the folder arrives after
// the action has returned and replaces the sheet with a new report.
TEST_F(ToolViewExport, ShowInFolderThatFailsSaysWhy) {
    panels.save = folder / "Animation.gif";
    editor.exportGIF(false);
    settle();
    workbench.runSheetAction();
    dispatcher.runAll();
    // Guards the next line, which calls the stored callback.
    ASSERT_TRUE(fileManager.failed);
    fileManager.failed("No file manager answered.");
    ASSERT_TRUE(workbench.sheet());
    EXPECT_EQ(workbench.sheet()->title, "Couldn’t show the folder");
    EXPECT_EQ(workbench.sheet()->detail, "No file manager answered.");
}

// What counts as work that closing would lose: frames changed since the last save or copy.
TEST_F(ToolViewExport, UnsavedFollowsTheLastSaveOrCopyOfTheDocument) {
    clipboard.folder = folder / "copies";
    const std::filesystem::path target = folder / "Animation.gif";
    // The rows share one editor and run in order, each starting from the state the row before it
    // left. Moving a row can therefore change what it proves.
    struct Row {
        const char* what;
        std::function<void()> step;
        bool unsaved;
    };
    const std::vector<Row> rows{
        {"imported frames", [] {}, true},
        {"saved",
         [&] {
             panels.save = target;
             editor.exportGIF(false);
             settle();
         },
         false},
        {"an option changed", [&] { editor.setDither(true); }, true},
        {"copied",
         [&] {
             editor.exportGIF(true);
             settle();
         },
         false},
        {"selection and playback are no change",
         [&] {
             // The copy in the row before left nothing unsaved, and these calls must keep it that
             // way.
             editor.select(ids["B"]);
             editor.playback();
             editor.stop();
         },
         false},
        {"a save cancelled in its panel",
         [&] {
             // The speed change makes the document unsaved. With no path set the panel counts as
             // cancelled, so no job starts and there is nothing to settle.
             editor.setSpeed(2);
             panels.save.reset();
             editor.exportGIF(false);
         },
         true},
        {"a cancelled export",
         [&] {
             // The job is cancelled before it runs. The document was unsaved already, and a
             // cancelled export must not mark it as saved.
             editor.exportGIF(true);
             workbench.cancelJob();
             settle();
         },
         true},
        {"edited while the export ran",
         [&] {
             // The export holds the document from before the loop change. Finishing it marks that
             // earlier revision as saved, and the current one is newer.
             editor.exportGIF(true);
             editor.setLoop(GIFLoop::none);
             settle();
         },
         true},
        {"saved again",
         [&] {
             panels.save = target;
             editor.exportGIF(false);
             settle();
         },
         false},
        {"every frame removed",
         [&] {
             // Selecting B with the second argument set keeps A selected too, so the removal
             // empties the document. Without frames there is nothing to lose, even though removing
             // them was a change.
             editor.select(ids["A"]);
             editor.select(ids["B"], true);
             editor.remove();
         },
         false},
    };
    for (const Row& row : rows) {
        row.step();
        // A finished job leaves its result sheet up, so it is cleared before the next row.
        workbench.dismissSheet();
        EXPECT_EQ(editor.unsaved(), row.unsaved) << row.what;
    }
    EXPECT_FALSE(ToolView(workbench, services).unsaved()) << "a new document";
}

// The export takes its frames when it starts. Both are removed before the queued job runs, and the
// file still holds two pictures.
TEST_F(ToolViewExport, EncodesTheDocumentAsItWasWhenStarted) {
    panels.save = folder / "Animation.gif";
    editor.exportGIF(false);
    selectOnly({"A", "B"});
    editor.remove();
    settle();
    ASSERT_TRUE(std::filesystem::exists(folder / "Animation.gif"));
    const std::string bytes = contents(folder / "Animation.gif");
    EXPECT_EQ(
        decodeGif(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())).images.size(), 2u);
}

// panels.save is left unset, which the fake panel treats as a cancel. The panel was shown once,
// but neither a job nor a sheet follows.
TEST_F(ToolViewExport, CancellingTheSavePanelDoesNothing) {
    editor.exportGIF(false);
    EXPECT_EQ(panels.saveShown, 1);
    EXPECT_FALSE(workbench.busy());
    EXPECT_FALSE(workbench.sheet());
    EXPECT_EQ(background.queued(), 0u);
}

// An empty document is reported through the sheet, and the folder stays empty, so the failed
// export leaves no partial file at the chosen path.
TEST_F(ToolViewExport, FailuresEndInCouldntFinishAndLeaveNoFile) {
    clear();
    panels.save = folder / "Animation.gif";
    editor.exportGIF(false);
    settle();
    ASSERT_TRUE(workbench.sheet());
    EXPECT_EQ(workbench.sheet()->title, "Couldn’t finish");
    EXPECT_EQ(workbench.sheet()->detail, "Add a frame before exporting.");
    EXPECT_EQ(editor.output(), std::nullopt);
    EXPECT_TRUE(folder.names().empty());
}

TEST_F(ToolViewExport, CancellingEndsSilentlyWithoutAFile) {
    panels.save = folder / "Animation.gif";
    editor.exportGIF(false);
    workbench.cancelJob();
    settle();
    EXPECT_FALSE(workbench.sheet());
    EXPECT_TRUE(folder.names().empty());
    EXPECT_EQ(editor.output(), std::nullopt);
}

// While one job is queued, both a second save and a copy are turned away before any panel opens.
// If the second save had run, the folder would also hold Animation 2.gif.
TEST_F(ToolViewExport, ASecondJobIsRefusedWithoutAPanel) {
    panels.save = folder / "Animation.gif";
    editor.exportGIF(false);
    editor.exportGIF(false);
    editor.exportGIF(true);
    EXPECT_EQ(panels.saveShown, 1);
    EXPECT_EQ(background.queued(), 1u);
    settle();
    EXPECT_EQ(folder.names(), std::vector<std::string>{"Animation.gif"});
    EXPECT_EQ(clipboard.sets, 0);
}

// Checked without settle, because playback has to stop when the export starts and not when it
// ends.
TEST_F(ToolViewExport, ExportStopsPlayback) {
    editor.playback();
    editor.exportGIF(true);
    EXPECT_FALSE(editor.playing());
}

}  // namespace
