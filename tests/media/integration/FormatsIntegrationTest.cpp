// SPDX-License-Identifier: GPL-3.0-or-later
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "media/GIFMedia.h"
#include "media/Renderer.h"
#include "core/ToolError.h"
#include "tests/media/integration/RealServices.h"
#include "tests/support/GifDecoder.h"

namespace {

namespace fs = std::filesystem;

// A folder of this process's own, removed with it.
struct TempFolder {
    // The process id keeps test processes that run side by side out of each other's folders. Two
    // objects in one process share the same path, though, so their lifetimes must not overlap: the
    // first one destroyed would delete the other's files.
    fs::path path = fs::temp_directory_path() / ("orvi-formats-" + std::to_string(::getpid()));
    TempFolder() { fs::create_directories(path); }
    ~TempFolder() { fs::remove_all(path); }
};

// How long a browser shows a GIF frame of `delay` hundredths.
double shownFor(int delay) {
    // Delays of 0 and 1 hundredths are shown for 0.1 s, while 2 is the smallest taken literally: 1
    // gives 0.1 s, 2 gives 0.02 s and 50 gives 0.5 s.
    return delay < 2 ? 0.1 : delay / 100.0;
}

// Our own exports, imported back: one document frame per image of the file, each lasting its delay and
// showing exactly what giflib's composite of the file shows then.
TEST(FormatsIntegration, OurOwnExportsRoundTripThroughImport) {
    RealServices real;
    struct Case {
        const char* name;
        bool transparent;
        bool smaller;
    };
    for (const Case& c : {Case{"opaque", false, false}, Case{"transparent", true, false},
                          Case{"transparent-smaller", true, true}}) {
        SCOPED_TRACE(c.name);
        // Two seconds at 10 frames per second put 20 clip frames at indexes 0 to 19; the two
        // stills follow at 20 and 21.
        std::vector<GIFFrame> document = GIFMedia::load(real.services, videoFixture("clip-2s.mp4"), 10);
        // Taken before the stills are appended, because the comparison of the second export at the
        // end covers the clip's frames alone.
        const size_t clipFrames = document.size();
        for (const char* still : {"alpha.png", "opaque.png"}) {
            std::vector<GIFFrame> more = GIFMedia::load(real.services, imageFixture(still), 10);
            document.insert(document.end(), more.begin(), more.end());
        }
        // Two durations unlike the clip's 0.1 s, one near the start and one at the very end, so
        // that a delay lost or given to the wrong frame shows up in the checks below.
        document[1].duration = 0.5;
        document.back().duration = 1.25;
        GIFOptions options;
        options.width = 64;
        options.height = 36;
        options.transparent = c.transparent;
        options.smaller = c.smaller;
        const GIFMedia::Encoded encoded = GIFMedia::encode(real.services, document, options, false);

        TempFolder folder;
        const fs::path file = folder.path / "export.gif";
        // The stream is a temporary, destroyed at the end of this statement. That flushes and
        // closes the file, so it is complete before the import opens it.
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(encoded.data.data()),
                   static_cast<std::streamsize>(encoded.data.size()));
        // Decoded from the bytes in memory, apart from the importer, so it can serve as the
        // reference for sizes, delays and pixels.
        const DecodedGif reference = decodeGif(encoded.data);

        const std::vector<GIFFrame> imported = GIFMedia::load(real.services, file, 10);
        ASSERT_EQ(imported.size(), reference.images.size());
        ASSERT_EQ(static_cast<int64_t>(imported.size()), encoded.written);
        // A source of its own, so the pixels compared below are those decoded for a frame's time
        // and not the previews made by the import.
        std::unique_ptr<VideoSource> source = real.video.open(file);
        // Running sum of the durations so far, which is where the next frame has to start. With
        // frame 1 lasting 0.5 s, frames 0, 1 and 2 start at 0, 0.1 and 0.6 s.
        double start = 0;
        for (size_t k = 0; k < imported.size(); ++k) {
            SCOPED_TRACE(k);
            const GIFFrame& frame = imported[k];
            EXPECT_EQ(frame.size, (SizeF{64, 36}));
            EXPECT_NEAR(frame.duration, shownFor(reference.images[k].delay), 1e-9);
            // Must hold before the time is dereferenced below; a frame taken from a still picture
            // has none.
            ASSERT_TRUE(frame.time);
            EXPECT_NEAR(frame.time->seconds(), start, 1e-9);
            start += frame.duration;
            SharedPicture picture = source->picture(*frame.time);
            ASSERT_EQ(picture->width, 64);
            ASSERT_EQ(picture->height, 36);
            // Every pixel is opaque or fully transparent, so premultiplied and straight bytes agree.
            ASSERT_EQ(picture->rgba, reference.composited[k]);
        }

        // Exported again as it is, the document writes the same pictures of the clip. The stills had
        // a share of the palette of their own, which as frames of an animation they no longer get.
        GIFOptions again = options;
        const GIFMedia::Encoded second = GIFMedia::encode(real.services, imported, again, false);
        const DecodedGif secondReference = decodeGif(second.data);
        ASSERT_EQ(secondReference.composited.size(), reference.composited.size());
        // Stops at the clip's last frame, since the stills after it may come back in slightly
        // different colours.
        for (size_t k = 0; k < clipFrames; ++k) {
            EXPECT_EQ(secondReference.composited[k], reference.composited[k]) << k;
        }
    }
}

// The absence of a time is what marks a frame as a still, so a GIF holding a single image has to
// be imported like a picture and not like an animation.
TEST(FormatsIntegration, StillWebpAvifAndOneFrameGifAreOneFrameEach) {
    RealServices real;
    for (const char* name : {"picture.webp", "picture.avif", "picture.gif"}) {
        SCOPED_TRACE(name);
        std::vector<GIFFrame> frames = GIFMedia::load(real.services, imageFixture(name), 10);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_FALSE(frames[0].time);
        EXPECT_EQ(frames[0].size, (SizeF{48, 24}));
        ASSERT_TRUE(frames[0].thumbnail);
        // ffmpeg writes the GIF with a fixed palette, so its colour is near only.
        EXPECT_TRUE(near(pixelAt(frames[0].thumbnail->rgba.data(), 48, 24, 12), {0x33, 0x66, 0xCC, 255}));
    }
}

TEST(FormatsIntegration, AnimatedPicturesImportFrameByFrameAndDrawOnTheCanvas) {
    RealServices real;
    for (const char* name : {"fast.gif", "animated.webp", "animated.apng", "animated-apng.png"}) {
        SCOPED_TRACE(name);
        std::vector<GIFFrame> frames = GIFMedia::load(real.services, imageFixture(name), 10);
        ASSERT_EQ(frames.size(), 6u);
        GIFOptions options;
        options.width = 64;
        options.height = 32;
        Renderer renderer(real.services, options, false);
        for (size_t k = 0; k < frames.size(); ++k) {
            EXPECT_NEAR(frames[k].duration, 0.1, 1e-9);
            const GIFRaster raster = renderer.draw(frames[k]);
            // Left edge of the red shape in frame k, which moves 8 pixels per frame. Frame 0 is
            // red at x = 12 and clear at 4; frame 5 is red at 52 and clear at 44. The clear point
            // of one frame is the red point of the frame before, so a picture drawn one step late
            // or left uncleared fails.
            const auto x = static_cast<int64_t>(8 * k + 8);
            EXPECT_EQ(pixelAt(raster.pixels.data(), 64, x + 4, 12), (RGBA{255, 0, 0, 255})) << k;
            EXPECT_EQ(pixelAt(raster.pixels.data(), 64, x - 4, 12)[3], 0) << k;
        }
    }
}

// A desktop screen recording in WebM (VP9, 30 frames per second, 3 s): one document frame per step.
TEST(FormatsIntegration, ScreenRecordingWebmImportsWithTheRightNumberOfFrames) {
    RealServices real;
    // The counts are 3 s times the rate. At 25 the steps don't line up with the recording's 30
    // frames per second, yet there must still be 75 of them.
    for (auto [fps, count] : {std::pair{30, 90u}, {10, 30u}, {25, 75u}}) {
        SCOPED_TRACE(fps);
        std::vector<GIFFrame> frames =
            GIFMedia::load(real.services, videoFixture("screen-recording.webm"), fps);
        ASSERT_EQ(frames.size(), count);
        EXPECT_EQ(frames[0].size, (SizeF{320, 180}));
        for (const GIFFrame& frame : frames) {
            ASSERT_TRUE(frame.thumbnail);
            EXPECT_NEAR(frame.duration, 1.0 / fps, 1e-9);
        }
    }
}

TEST(FormatsIntegration, ClipsInEveryContainerImportTheirFrames) {
    RealServices real;
    for (const char* name : {"clip-2s.webm", "vp8.webm", "clip-2s.mkv", "av1.mkv", "clip-2s.avi",
                             "clip-2s.ts", "clip-2s.mts", "clip-2s.m2ts", "clip-2s.3gp", "clip-2s.ogv"}) {
        SCOPED_TRACE(name);
        // 25 is the rate at which the clips are numbered, so document frame k has to show number
        // k, and 2 s give 50 frames.
        std::vector<GIFFrame> frames = GIFMedia::load(real.services, videoFixture(name), 25);
        ASSERT_EQ(frames.size(), 50u);
        // Steps of 7 keep the check short and still reach both ends: 0, 7, 14 and so on up to 49,
        // the last frame.
        for (size_t k = 0; k < frames.size(); k += 7) {
            const Picture& picture = *frames[k].thumbnail;
            EXPECT_EQ(frameNumber(picture.rgba.data(), picture.width, picture.height),
                      static_cast<int64_t>(k));
        }
    }
}

TEST(FormatsIntegration, FilesOfOtherTypesAndMissingOnesSayWhatHappened) {
    RealServices real;
    TempFolder folder;
    // The text file exists and can be read, so the refusal has to come from its type and not from
    // a failed open.
    std::ofstream(folder.path / "notes.txt") << "not a picture";
    std::string message;
    try {
        GIFMedia::load(real.services, folder.path / "notes.txt", 10);
    } catch (const ToolError& error) {
        message = error.message();
    }
    EXPECT_EQ(message, "notes.txt isn\u2019t an image or video OrviGIF can open.");
    for (const char* name : {"missing.webm", "missing.gif", "missing.webp", "missing.avif", "missing.mkv"}) {
        SCOPED_TRACE(name);
        // Without this, a load that threw nothing would leave the previous name's message in place
        // and the check would pass.
        message.clear();
        try {
            // The extensions are ones the importer accepts, so the system's own error for a
            // missing file must come through instead of the message about unsupported types.
            GIFMedia::load(real.services, folder.path / name, 10);
        } catch (const std::exception& error) {
            message = error.what();
        }
        EXPECT_EQ(message, "No such file or directory");
    }
}

}  // namespace
