// SPDX-License-Identifier: GPL-3.0-or-later
// A 45 s clip written at test time, taken whole (refused), and in part by the command line's options and
// by the window's part question over the real decoders. Its numbered pictures say which source frame
// each GIF frame shows.

#include "core/Workbench.h"
#include "editor/EditorServices.h"
#include "editor/ToolView.h"
#include "tests/app/cli/CliRun.h"
#include "tests/core/ScratchFolder.h"
#include "tests/media/integration/RealServices.h"
#include "tests/support/Fakes.h"
#include "tests/support/GifDecoder.h"
#include "tests/support/NumberedClip.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Checks that an animation of more than 30 seconds is refused whole but can be taken in part, on
// the command line and through the editor's part question. LongClip holds the numbered clip,
// LongClipInTheWindow adds an editor whose queues are run by hand, and LongAnimation adds a GIF
// built byte by byte. The results are read back as picture numbers or red values, which give the
// source frame. In the window tests, settle() has to follow a call to the editor before its
// results are looked at, because queued work runs only there.
constexpr int kClipFps = 10;

class LongClip : public testing::Test {
protected:
    // 45 × 10 makes 450 frames, numbered 0 to 449, so source frame n starts at n / 10 s. The
    // members are initialised before this body runs, so the folder and the path are ready for the
    // writer.
    LongClip() { writeNumberedClip(clip, 45 * kClipFps, kClipFps); }

    // The source frames that the GIF's frames show, and their delays.
    static std::vector<int64_t> numbersOf(const DecodedGif& gif) {
        std::vector<int64_t> numbers;
        // The number is read from the composited canvas because an image stored in a GIF may cover
        // only part of the picture.
        for (const std::vector<uint8_t>& canvas : gif.composited) {
            numbers.push_back(frameNumber(canvas.data(), gif.width, gif.height));
        }
        return numbers;
    }

    // Builds the expected numbers: run(123, 3) gives 123, 124, 125, and a count of zero gives an
    // empty list.
    static std::vector<int64_t> run(int64_t first, int64_t count) {
        std::vector<int64_t> numbers;
        for (int64_t n = first; n < first + count; ++n) {
            numbers.push_back(n);
        }
        return numbers;
    }

    // Finds what a relative -o name produced, since runCli is given this same folder.
    DecodedGif written(const std::string& name) const {
        const std::string text = contents(folder / name);
        return decodeGif(std::vector<uint8_t>(text.begin(), text.end()));
    }

    ScratchFolder folder;
    // Has to stay below `folder`, which its initialiser uses: members are initialised in the order
    // they are declared.
    const std::filesystem::path clip = folder / "long.mp4";
};

TEST_F(LongClip, TheCommandLineRefusesItWholeWithTheHint) {
    const CliResult whole = runCli({clip.string()}, folder.path());
    EXPECT_EQ(whole.status, 1);
    EXPECT_EQ(whole.out, "");
    EXPECT_EQ(whole.err,
              "Some files couldn’t be opened\nlong.mp4: Video clips must be 30 seconds or shorter. Hint: use "
              "--start and --length to take a part.\nAdd a frame before exporting.\n");
    // Only the source is there, so the refused run left no output behind.
    EXPECT_EQ(folder.names(), std::vector<std::string>{"long.mp4"});
}

TEST_F(LongClip, TheCommandLineTakesThePartFromItsStart) {
    const CliResult part = runCli(
        {"--fps", "10", "--start", "12.3", "--length", "2", "-o", "part.gif", clip.string()}, folder.path());
    ASSERT_EQ(part.status, 0) << part.err;
    const DecodedGif gif = written("part.gif");
    // Frame k shows the clip at 12.3 + k / 10 s: source frame 123 + k.
    EXPECT_EQ(numbersOf(gif), run(123, 20));
    for (const DecodedImage& image : gif.images) {
        // GIF delays count hundredths of a second, so 10 is one frame at 10 frames per second.
        EXPECT_EQ(image.delay, 10);
    }

    // Minutes and seconds, at twice the clip's rate, and a length past the end stops at the end.
    const CliResult tail =
        runCli({"--fps", "20", "--start", "0:40.5", "--length", "30", "-o", "tail.gif", clip.string()},
               folder.path());
    ASSERT_EQ(tail.status, 0) << tail.err;
    std::vector<int64_t> twice;
    // From 40.5 s to the end at 45 s there are 4.5 s, which at 20 frames per second make 90
    // frames, although 30 s were asked for.
    for (int64_t k = 0; k < 90; ++k) {
        // The integer division shows each source frame twice: k = 0 and 1 give 405, and k = 88 and
        // 89 give 449, the clip's last frame.
        twice.push_back(405 + k / 2);
    }
    EXPECT_EQ(numbersOf(written("tail.gif")), twice);
}

// The window's editor over the real decoders, with manual threads and fake desktop services.
class LongClipInTheWindow : public LongClip, protected FakeDesktop {
protected:
    LongClipInTheWindow() {
        editor.setAsksForParts(true);
        // The clip's own rate, so a part of 2 s gives 20 frames with one source frame each.
        editor.setFps(10);
    }

    void settle() {
        // The dispatcher is run only when no background job was left to run. Either queue may fill
        // the other, so the loop ends only when both have nothing to do.
        while (background.runNext() || dispatcher.runAll() > 0) {
        }
    }

    // Needs an open question. The -1 means that its picture has not arrived, and it cannot be
    // mistaken for a frame number.
    int64_t shownAtStart() const {
        const SharedPicture& picture = editor.partQuestion().value().picture;
        return picture ? frameNumber(picture->rgba.data(), picture->width, picture->height) : -1;
    }

    // The order matters: the workbench uses parts inherited from FakeDesktop, the services are
    // made from `real`, and the editor takes both the workbench and the services.
    RealServices real;
    Workbench workbench{dispatcher, background, panels};
    EditorServices services = editorServices(real.services);
    ToolView editor{workbench, services};
};

TEST_F(LongClipInTheWindow, TheQuestionShowsTheClipAndTheChosenPartIsImported) {
    editor.importFiles({clip});
    settle();
    ASSERT_TRUE(editor.partQuestion());
    EXPECT_EQ(editor.partQuestion()->title, "Choose a Part of long.mp4");
    EXPECT_NEAR(editor.partQuestion()->clipLength, 45, 0.001);
    EXPECT_EQ(editor.partQuestion()->length, 10);
    // Nothing is imported while the question is still open.
    EXPECT_TRUE(editor.frames().empty());
    EXPECT_EQ(shownAtStart(), 0);

    editor.setPartStart(30);
    settle();
    EXPECT_EQ(shownAtStart(), 300);
    // Start and length change back to back with one settle() after both; the picture must then be
    // the one for 12.3 s, frame 123.
    editor.setPartStart(12.3);
    editor.setPartLength(2);
    settle();
    EXPECT_EQ(shownAtStart(), 123);

    editor.importPart();
    settle();
    EXPECT_FALSE(editor.partQuestion());
    EXPECT_FALSE(workbench.sheet());
    const std::vector<GIFFrame>& frames = editor.frames();
    ASSERT_EQ(frames.size(), 20u);
    for (size_t k = 0; k < frames.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(frames[k].url, clip);
        ASSERT_TRUE(frames[k].time);
        // The time is a position in the source clip and not in the part: frame 19 is at 14.2 s.
        EXPECT_NEAR(frames[k].time->seconds(), 12.3 + static_cast<double>(k) / 10, 1e-9);
        EXPECT_NEAR(frames[k].duration, 0.1, 1e-9);
        ASSERT_TRUE(frames[k].thumbnail);
        const Picture& preview = *frames[k].thumbnail;
        EXPECT_EQ(frameNumber(preview.rgba.data(), preview.width, preview.height),
                  123 + static_cast<int64_t>(k));
    }
    EXPECT_EQ(frames.front().size, (SizeF{64, 36}));
}

TEST_F(LongClipInTheWindow, ASkippedClipIsReportedAsTooLong) {
    editor.importFiles({clip});
    settle();
    // Declining to choose leaves only the whole clip, so the length limit applies. The message
    // here has no hint about command line options.
    editor.skipPart();
    settle();
    EXPECT_TRUE(editor.frames().empty());
    ASSERT_TRUE(workbench.sheet());
    EXPECT_EQ(workbench.sheet()->detail, "long.mp4: Video clips must be 30 seconds or shorter.");
}

// A 4 × 4 GIF of eight frames of 5 s each, frame k all of colour (32k, 255 − 32k, 0): 40 s in all.
std::vector<uint8_t> longAnimatedGif() {
    std::vector<uint8_t> bytes{'G', 'I', 'F', '8', '9', 'a', 4, 0, 4, 0, 0x82, 0, 0};
    // Steps of 32 let the red value tell the frames apart: red 64 is k = 2. With eight colours
    // both values stay within a byte, as k = 7 gives 224 and 31.
    for (int k = 0; k < 8; ++k) {
        bytes.push_back(static_cast<uint8_t>(32 * k));
        bytes.push_back(static_cast<uint8_t>(255 - 32 * k));
        bytes.push_back(0);
    }
    for (uint8_t k = 0; k < 8; ++k) {
        const uint8_t control[] = {0x21, 0xF9, 4, 0, 0xF4, 0x01, 0, 0};  // 500 hundredths
        const uint8_t descriptor[] = {0x2C, 0, 0, 0, 0, 4, 0, 4, 0, 0, 3};
        bytes.insert(bytes.end(), std::begin(control), std::end(control));
        bytes.insert(bytes.end(), std::begin(descriptor), std::end(descriptor));
        // A clear code before every pixel keeps the codes at 4 bits: clear (8), pixel, ..., end (9).
        std::vector<uint8_t> codes;
        for (int pixel = 0; pixel < 16; ++pixel) {
            codes.push_back(8);
            codes.push_back(k);
        }
        codes.push_back(9);
        // 16 pixels give 33 codes, two to a byte, so 17 bytes are needed and the last is half
        // used.
        std::vector<uint8_t> packed((codes.size() + 1) / 2, 0);
        for (size_t i = 0; i < codes.size(); ++i) {
            // The first code of a pair takes the low four bits: 8 followed by 3 becomes 0x38.
            packed[i / 2] = static_cast<uint8_t>(packed[i / 2] | codes[i] << (4 * (i % 2)));
        }
        bytes.push_back(static_cast<uint8_t>(packed.size()));
        bytes.insert(bytes.end(), packed.begin(), packed.end());
        bytes.push_back(0);
    }
    bytes.push_back(0x3B);
    return bytes;
}

class LongAnimation : public LongClipInTheWindow {
protected:
    // `gif` is already built when this body runs, and the name written is the one `animation`
    // points to.
    LongAnimation() { folder.write("long.gif", std::string(gif.begin(), gif.end())); }

    const std::vector<uint8_t> gif = longAnimatedGif();
    const std::filesystem::path animation = folder / "long.gif";
};

TEST_F(LongAnimation, IsRefusedWholeAndTakenInPartLikeAClip) {
    const CliResult whole = runCli({animation.string()}, folder.path());
    EXPECT_EQ(whole.status, 1);
    EXPECT_EQ(whole.err,
              "Some files couldn’t be opened\nlong.gif: Video clips must be 30 seconds or shorter. Hint: use "
              "--start and --length to take a part.\nAdd a frame before exporting.\n");

    // From 12.5 s for 8 s: the rest of the third frame, the fourth, and half a second of the fifth.
    const CliResult part =
        runCli({"--start", "12.5", "--length", "8", "-o", "part.gif", animation.string()}, folder.path());
    ASSERT_EQ(part.status, 0) << part.err;
    const DecodedGif made = written("part.gif");
    ASSERT_EQ(made.images.size(), 3u);
    std::vector<int> delays;
    std::vector<int> reds;
    for (size_t i = 0; i < made.images.size(); ++i) {
        delays.push_back(made.images[i].delay);
        // Each frame has a single colour, so the first byte of the canvas is enough to identify
        // it.
        reds.push_back(made.composited[i][0]);
    }
    // The third frame lasts from 10 to 15 s and has 2.5 s left at 12.5 s; the part ends at 20.5 s,
    // half a second into the fifth. The reds are 32 × 2, 32 × 3 and 32 × 4.
    EXPECT_EQ(delays, (std::vector<int>{250, 500, 50}));
    EXPECT_EQ(reds, (std::vector<int>{64, 96, 128}));
}

TEST_F(LongAnimation, TheWindowAsksWhichPartToTake) {
    editor.importFiles({animation});
    settle();
    ASSERT_TRUE(editor.partQuestion());
    EXPECT_EQ(editor.partQuestion()->title, "Choose a Part of long.gif");
    EXPECT_EQ(editor.partQuestion()->clipLength, 40);
    editor.setPartStart(31);
    settle();
    ASSERT_TRUE(editor.partQuestion()->picture);
    EXPECT_EQ(editor.partQuestion()->picture->rgba[0], 192);  // the seventh frame, from 30 s
    editor.importPart();
    settle();
    std::vector<double> durations;
    for (const GIFFrame& frame : editor.frames()) {
        durations.push_back(frame.duration);
    }
    // The seventh frame ends at 35 s and so has 4 s left, and the eighth keeps its 5 s. The
    // animation's own frames are taken, not samples at the editor's 10 frames per second.
    EXPECT_EQ(durations, (std::vector<double>{4, 5}));  // 31 s to the end
}

}  // namespace
