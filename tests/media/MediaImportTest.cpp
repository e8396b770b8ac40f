// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "encoder/Cancellation.h"
#include "media/GIFMedia.h"
#include "platform/PlatformError.h"
#include "core/ToolError.h"
#include "tests/media/MediaFakes.h"

namespace {

using mediafakes::FakeClip;
using mediafakes::FakeImage;
using mediafakes::FakeServices;

// The message of the ToolError that `load` throws, or "" when it succeeds.
std::string loadError(FakeServices& fakes, const std::string& path, int32_t fps = 10) {
    // Only ToolError is turned into text. A PlatformError passes through and fails the calling
    // test, so a decoder's own failure can't be mistaken for a successful load.
    try {
        GIFMedia::load(fakes.services, path, fps);
    } catch (const ToolError& error) {
        return error.message();
    }
    return "";
}

// The kind is read off the fakes' open counters: an image opens only the image decoder, a video
// only the video decoder, an animatable file both of them once, and a refused file neither.
TEST(MediaImport, ClassifiesByLowerCasedExtensionAlone) {
    struct Case {
        std::string path;
        // "image", "video", "animatable" (asked for an animation first, then read as an image) or
        // "refused"
        const char* kind;
    };
    const std::vector<Case> cases{
        {"/in/Photo.JPG", "image"},   {"/in/a.png", "animatable"},  {"/in/a.jpeg", "image"},
        {"/in/a.heic", "image"},      {"/in/a.tif", "image"},       {"/in/a.TIFF", "image"},
        {"/in/a.bmp", "image"},       {"/in/a.avif", "image"},      {"/in/a.gif", "animatable"},
        {"/in/a.WEBP", "animatable"}, {"/in/a.apng", "animatable"}, {"/in/Clip.MOV", "video"},
        {"/in/a.mp4", "video"},       {"/in/a.m4v", "video"},       {"/in/a.webm", "video"},
        {"/in/a.MKV", "video"},       {"/in/a.avi", "video"},       {"/in/a.ts", "video"},
        {"/in/a.mts", "video"},       {"/in/a.m2ts", "video"},      {"/in/a.3gp", "video"},
        {"/in/a.ogv", "video"},       {"/in/a.xcf", "refused"},     {"/in/noextension", "refused"},
        {"/in/.png", "refused"},      {"/in/trailing.", "refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        FakeServices fakes;
        // Every path exists both as an image and as a clip: only the extension may decide.
        fakes.images.files[c.path] = FakeImage{};
        // A default FakeClip has no frames of its own, so for an animatable path the attempt at an
        // animation finds nothing and the load goes on to the still image. That is why both
        // counters end at 1.
        fakes.video.clips[c.path] = FakeClip{};
        std::string error = loadError(fakes, c.path);
        const std::string kind = c.kind;
        if (kind == "refused") {
            // The message names the last path component only. To std::filesystem, ".png" is a name
            // without an extension and "trailing." has a lone dot as its extension, so neither
            // matches a known type.
            EXPECT_EQ(error, std::filesystem::path(c.path).filename().string() +
                                 " isn’t an image or video OrviGIF can open.");
            EXPECT_EQ(fakes.images.opens + fakes.video.opens, 0);
        } else {
            EXPECT_EQ(error, "");
            EXPECT_EQ(fakes.images.opens, kind == "video" ? 0 : 1);
            EXPECT_EQ(fakes.video.opens, kind == "image" ? 0 : 1);
        }
    }
}

// A part of a 45 s clip: frame k shows the clip at start + k / fps, exactly, and lasts 1/fps; a part
// past the clip's end is cut there, a start past it is refused, and a part still over 30 s too.
TEST(MediaImport, APartOfALongClipCarriesTheClipsOwnTimes) {
    FakeServices fakes;
    FakeClip clip;
    clip.duration = 45;
    fakes.video.clips["/in/long.mkv"] = clip;
    // Without a part the whole 45 s count, so the loads below succeed only because a part is
    // given.
    EXPECT_EQ(loadError(fakes, "/in/long.mkv"), "Video clips must be 30 seconds or shorter.");

    // Starts at 12500/1000 = 12.5 s and lasts 2 s, which at 10 fps makes 20 frames.
    const GIFMedia::ClipPart part{MediaTime{12500, 1000}, 2.0};
    std::vector<GIFFrame> frames =
        GIFMedia::load(fakes.services, "/in/long.mkv", 10, GIFMedia::ClipPreviews::every, part);
    ASSERT_EQ(frames.size(), 20u);
    for (size_t k = 0; k < frames.size(); ++k) {
        ASSERT_TRUE(frames[k].time);
        // Adding k/10 to 12500/1000 without rounding needs a common scale: 1000 × 10 = 10000 makes
        // the start 125000 and one frame 1000. Frame 3 is therefore at 128000/10000 = 12.8 s.
        EXPECT_EQ(*frames[k].time, (MediaTime{125000 + 1000 * static_cast<int64_t>(k), 10000})) << k;
        EXPECT_NEAR(frames[k].duration, 0.1, 1e-12);
    }

    // The start is 0.05 s before the clip's end, so of the 5 s asked for only 0.05 s exist. That
    // is less than one interval of 0.1 s and gives a single, shorter frame.
    frames = GIFMedia::load(fakes.services, "/in/long.mkv", 10, GIFMedia::ClipPreviews::every,
                            GIFMedia::ClipPart{MediaTime{44950, 1000}, 5.0});
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_NEAR(frames[0].duration, 0.05, 1e-9);

    // The counterpart of loadError for loads with a part: the message of the ToolError, or an
    // empty string when the load succeeds.
    const auto failure = [&](GIFMedia::ClipPart p) {
        try {
            GIFMedia::load(fakes.services, "/in/long.mkv", 10, GIFMedia::ClipPreviews::every, p);
        } catch (const ToolError& error) {
            return error.message();
        }
        return std::string();
    };
    // A start equal to the clip's duration already counts as past its end, since no picture is
    // left to show.
    EXPECT_EQ(failure({MediaTime{45000, 1000}, 1.0}), "This clip ends before the start time.");
    // A part without a length runs to the clip's end. From 5 s that leaves 40 s, which is over the
    // limit; from 15 s it leaves exactly 30 s, which is still allowed.
    EXPECT_EQ(failure({MediaTime{5000, 1000}, std::nullopt}), "Video clips must be 30 seconds or shorter.");
    EXPECT_EQ(failure({MediaTime{15000, 1000}, std::nullopt}), "");
}

// An animated picture: each of its frames with the source's own time and duration.
TEST(MediaImport, AnAnimatedPictureGivesEachOfItsFramesWithItsOwnDuration) {
    FakeServices fakes;
    FakeClip animation;
    animation.natural = {64, 32};
    // Times are in hundredths of a second, each start being the sum of the durations before it: 0,
    // 0.1, then 0.1 + 0.5 = 0.6 s. Sampling these 0.62 s at the given 10 fps would make seven
    // frames, so a result of three shows that the rate is not applied.
    animation.own = {{{0, 100}, 0.1}, {{10, 100}, 0.5}, {{60, 100}, 0.02}};
    fakes.video.clips["/in/a.gif"] = animation;
    std::vector<GIFFrame> frames = GIFMedia::load(fakes.services, "/in/a.gif", 10);
    ASSERT_EQ(frames.size(), 3u);
    for (size_t k = 0; k < frames.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(frames[k].url, "/in/a.gif");
        EXPECT_EQ(frames[k].time, animation.own[k].time);
        EXPECT_EQ(frames[k].duration, animation.own[k].duration);
        EXPECT_EQ(frames[k].size, (SizeF{64, 32}));
        EXPECT_TRUE(frames[k].thumbnail);
    }
    // With more than one frame the animation is used as it is, and the still image decoder is
    // never asked.
    EXPECT_EQ(fakes.images.opens, 0);
    EXPECT_EQ(fakes.video.calls,
              (std::vector<std::string>{"max 320x320", "picture 0/100", "picture 10/100", "picture 60/100"}));

    // Without previews, only the first frame's picture is decoded.
    fakes.video.calls.clear();
    frames = GIFMedia::load(fakes.services, "/in/a.gif", 10, GIFMedia::ClipPreviews::ends);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_TRUE(frames[0].thumbnail);
    EXPECT_FALSE(frames[2].thumbnail);
    // A sampled clip with a short tail would have its last picture decoded too. An animation does
    // not, although its last frame lasts just 0.02 s, because its frame list comes from the
    // source.
    EXPECT_EQ(fakes.video.calls, (std::vector<std::string>{"max 320x320", "picture 0/100"}));
}

TEST(MediaImport, AnimationsFollowTheClipLengthRuleAndOneFrameIsAStill) {
    FakeServices fakes;
    FakeClip longer;
    // The frames add up to 20 + 10.01 = 30.01 s while the clip's duration field stays at its
    // default of 1 s, so the limit has to be applied to the sum of the frames.
    longer.own = {{{0, 100}, 20.0}, {{2000, 100}, 10.01}};
    fakes.video.clips["/in/long.webp"] = longer;
    // A readable still under the same path would let a fallback succeed. An animation that is too
    // long must be refused and not quietly reduced to one picture.
    fakes.images.files["/in/long.webp"] = FakeImage{};
    EXPECT_EQ(loadError(fakes, "/in/long.webp"), "Video clips must be 30 seconds or shorter.");
    EXPECT_EQ(fakes.images.opens, 0);

    FakeClip single;
    single.own = {{{0, 100}, 0.1}};
    fakes.video.clips["/in/one.gif"] = single;
    fakes.images.files["/in/one.gif"] = FakeImage{};
    std::vector<GIFFrame> frames = GIFMedia::load(fakes.services, "/in/one.gif", 10);
    ASSERT_EQ(frames.size(), 1u);
    // A frame without a time is a still. The animation was found to have one frame, so the file
    // was read again through the image decoder, and the 0.1 s duration of that frame plays no
    // part.
    EXPECT_FALSE(frames[0].time);
    EXPECT_EQ(fakes.images.opens, 1);
}

// A part of a long animation: the frames shown within it, the first and last cut to it.
TEST(MediaImport, APartOfALongAnimationTakesTheFramesShownWithinIt) {
    FakeServices fakes;
    FakeClip animation;
    // Eight frames of 5 s: 40 s in all.
    for (int64_t k = 0; k < 8; ++k) {
        // Frame k starts at k × 5 s, written as k × 500 hundredths: frame 2 starts at 1000/100 =
        // 10 s and is shown until 15 s.
        animation.own.push_back({{k * 500, 100}, 5.0});
    }
    fakes.video.clips["/in/long.gif"] = animation;
    EXPECT_EQ(GIFMedia::longClipLength(fakes.services, "/in/long.gif"), 40.0);
    // An unknown path gives no length instead of an exception, although the fake decoder throws a
    // PlatformError when asked to open one.
    EXPECT_EQ(GIFMedia::longClipLength(fakes.services, "/in/missing.gif"), std::nullopt);
    struct Case {
        int64_t startMs;
        // Empty means up to the end of the animation.
        std::optional<double> length;
        std::vector<std::pair<double, double>> frames;  // time and duration
        std::string error;
    };
    // The first row covers 12.5 s to 20.5 s: the frame from 10 s is on screen until 15 s and
    // enters with 2.5 s, the one from 15 s is whole, and the one from 20 s keeps 0.5 s. The second
    // row ends exactly where a frame begins, and that frame is not included. In the row of 5.02 s,
    // from 14.99 s to 20.01 s, a sliver of 0.01 s is dropped at each end. In the row of 0.015 s
    // both pieces are too short, and the later one remains.
    const std::vector<Case> cases{
        {12500, 8.0, {{12.5, 2.5}, {15, 5}, {20, 0.5}}, ""},
        {10000, 5.0, {{10, 5}}, ""},
        {37000, std::nullopt, {{37, 3}}, ""},  // to the end
        // Frames cut to under 2/100 s are left to their neighbours, unless nothing else is left.
        {14990, 5.02, {{15, 5}}, ""},
        {14990, 0.015, {{15, 0.005}}, ""},
        {0, std::nullopt, {}, "Video clips must be 30 seconds or shorter."},
        {40000, 1.0, {}, "This clip ends before the start time."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.startMs);
        const GIFMedia::ClipPart part{MediaTime{c.startMs, 1000}, c.length};
        if (!c.error.empty()) {
            try {
                GIFMedia::load(fakes.services, "/in/long.gif", 10, GIFMedia::ClipPreviews::every, part);
                ADD_FAILURE() << "loaded";
            } catch (const ToolError& error) {
                EXPECT_EQ(error.message(), c.error);
            }
            continue;
        }
        const std::vector<GIFFrame> frames =
            GIFMedia::load(fakes.services, "/in/long.gif", 10, GIFMedia::ClipPreviews::every, part);
        std::vector<std::pair<double, double>> got;
        for (const GIFFrame& frame : frames) {
            // value() throws if a frame has no time, which fails the test: frames of an animation
            // must carry one, even when the start was moved into the middle of a frame.
            got.emplace_back(frame.time.value().seconds(), frame.duration);
            EXPECT_TRUE(frame.thumbnail);
        }
        ASSERT_EQ(got.size(), c.frames.size());
        for (size_t k = 0; k < got.size(); ++k) {
            EXPECT_NEAR(got[k].first, c.frames[k].first, 1e-9) << k;
            EXPECT_NEAR(got[k].second, c.frames[k].second, 1e-9) << k;
        }
    }
}

TEST(MediaImport, StillImageBecomesOneDefaultFrameWithItsPreview) {
    FakeServices fakes;
    // The last two numbers are the size of the decoded, upright picture; with no orientation they
    // equal the stored size.
    fakes.images.files["/in/photo.png"] = FakeImage{ImageProperties{1000, 500, std::nullopt}, 1000, 500};
    std::vector<GIFFrame> frames = GIFMedia::load(fakes.services, "/in/photo.png", 10);

    ASSERT_EQ(frames.size(), 1u);
    const GIFFrame& frame = frames[0];
    EXPECT_EQ(frame.url, "/in/photo.png");
    EXPECT_FALSE(frame.time);
    EXPECT_EQ(frame.size, (SizeF{1000, 500}));
    ASSERT_TRUE(frame.thumbnail);
    // The longer side is brought down to 400, a factor of 0.4, so 500 becomes 200. The frame
    // itself keeps the full size of 1000 × 500.
    EXPECT_EQ(frame.thumbnail->width, 400);
    EXPECT_EQ(frame.thumbnail->height, 200);
    // One request, already at preview size: the picture is not decoded in full and then reduced.
    EXPECT_EQ(fakes.images.maxima, std::vector<int64_t>{400});
    EXPECT_EQ(frame.fit, GIFFit::fit);
    EXPECT_EQ(frame.scale, 100);
    EXPECT_EQ(frame.x, 0);
    EXPECT_EQ(frame.y, 0);
    EXPECT_EQ(frame.duration, 1.0);
    EXPECT_NE(frame.id, Uuid());
}

TEST(MediaImport, QuarterTurnOrientationsSwapTheSize) {
    struct Case {
        std::optional<int> orientation;
        SizeF size;
    };
    // Orientations 5 to 8 include a quarter turn, so width and height change places; 1 to 4 only
    // mirror or turn by half, and a missing one counts as upright.
    const std::vector<Case> cases{
        {std::nullopt, {4000, 3000}},
        {1, {4000, 3000}},
        {3, {4000, 3000}},
        {4, {4000, 3000}},
        {5, {3000, 4000}},
        {6, {3000, 4000}},
        {8, {3000, 4000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation.value_or(0));
        FakeServices fakes;
        // The properties give the stored size and leave the turn to the caller, while the
        // decoder's picture is already upright, so the fake gets the turned size for its picture.
        FakeImage image{ImageProperties{4000, 3000, c.orientation}, static_cast<int64_t>(c.size.width),
                        static_cast<int64_t>(c.size.height)};
        fakes.images.files["/in/p.jpg"] = image;
        std::vector<GIFFrame> frames = GIFMedia::load(fakes.services, "/in/p.jpg", 10);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].size, c.size);
    }
}

TEST(MediaImport, Upright4000By3000PhotoHasAPortraitPreview) {
    FakeServices fakes;
    fakes.images.files["/in/p.jpg"] = FakeImage{ImageProperties{4000, 3000, 6}, 3000, 4000};
    std::vector<GIFFrame> frames = GIFMedia::load(fakes.services, "/in/p.jpg", 10);
    EXPECT_EQ(frames[0].size, (SizeF{3000, 4000}));
    // The box of 400 is applied to the upright picture: 4000 becomes 400 and 3000 becomes 300. The
    // preview thus has the same proportions as the frame's size.
    EXPECT_EQ(frames[0].thumbnail->width, 300);
    EXPECT_EQ(frames[0].thumbnail->height, 400);
}

TEST(MediaImport, UnreadableStillImagesAreRefused) {
    struct Case {
        const char* name;
        bool exists;
        std::optional<ImageProperties> properties;
        bool decodable;
    };
    // Each row breaks a later step of the load than the row before: opening the file, reading its
    // properties, getting a usable width, and decoding the preview. In the first row the other
    // fields have no effect, because no file is registered.
    const std::vector<Case> cases{
        {"cannot be opened", false, ImageProperties{10, 10, {}}, true},
        {"no properties", true, std::nullopt, true},
        {"no pixel width", true, ImageProperties{0, 10, {}}, true},
        {"no preview", true, ImageProperties{10, 10, {}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeServices fakes;
        if (c.exists) {
            FakeImage image;
            image.properties = c.properties;
            image.decodable = c.decodable;
            fakes.images.files["/in/p.png"] = image;
        }
        // A file the decoder cannot open is reported in the system's words when the system cannot open
        // it either: the fake's files are not on disk.
        EXPECT_EQ(loadError(fakes, "/in/p.png"),
                  c.exists ? "Unsupported or unreadable image." : "No such file or directory");
    }
}

TEST(MediaImport, AnImageTooLargeToDecodeSaysSoWithItsShownSize) {
    // Orientation 6 is a quarter turn, so the message has to swap the two sides, just as the
    // frame's size would be swapped.
    for (int orientation : {1, 6}) {
        SCOPED_TRACE(orientation);
        FakeServices fakes;
        FakeImage image;
        image.properties = ImageProperties{30000, 20000, orientation};
        // The fake would still hand out a picture, so the refusal has to come from the properties
        // and not from a failed decode.
        image.properties->tooLarge = true;
        fakes.images.files["/in/p.jpg"] = image;
        EXPECT_EQ(loadError(fakes, "/in/p.jpg"), orientation == 1
                                                     ? "This image is too large (30000 × 20000 pixels)."
                                                     : "This image is too large (20000 × 30000 pixels).");
    }
}

TEST(MediaImport, ClipDurationsUpTo30SecondsAreAccepted) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double duration;
        bool accepted;
    };
    // The limit has a little room for rounding in a file's duration: 30.001 s passes and 30.01 s
    // does not. Durations that are zero, negative or not finite get the same message. NaN needs
    // care, because each ordered comparison with it is false and a plain "longer than the limit"
    // test would let it through.
    const std::vector<Case> cases{{30.0, true}, {30.0005, true}, {30.001, true}, {30.01, false},
                                  {0.0, false}, {-1.0, false},   {nan, false},   {inf, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.duration);
        FakeServices fakes;
        FakeClip clip;
        clip.duration = c.duration;
        fakes.video.clips["/in/c.mp4"] = clip;
        // One frame a second keeps the accepted clips to about 30 pictures instead of about 300 at
        // the default rate.
        EXPECT_EQ(loadError(fakes, "/in/c.mp4", 1),
                  c.accepted ? "" : "Video clips must be 30 seconds or shorter.");
    }
}

TEST(MediaImport, ClipIsSampledAtTheFrameRate) {
    struct Case {
        double duration;
        int32_t fps;
        size_t count;
        double last;
    };
    // The count is the duration times the rate, rounded up, and the last frame lasts for what is
    // left. For 2.05 s at 10 fps, 20 whole intervals take 2 s and a 21st frame gets 0.05 s. A clip
    // shorter than one interval still gives a frame, which lasts as long as the clip.
    const std::vector<Case> cases{
        {2.0, 10, 20, 0.1},  {2.05, 10, 21, 0.05},  {0.01, 10, 1, 0.01},
        {1.0, 25, 25, 0.04}, {30.0, 25, 750, 0.04},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.duration) + " s at " + std::to_string(c.fps));
        FakeServices fakes;
        FakeClip clip;
        clip.duration = c.duration;
        fakes.video.clips["/in/c.mov"] = clip;
        std::vector<GIFFrame> frames = GIFMedia::load(fakes.services, "/in/c.mov", c.fps);
        ASSERT_EQ(frames.size(), c.count);
        for (size_t i = 0; i < frames.size(); ++i) {
            ASSERT_TRUE(frames[i].time);
            // Each time is the frame's index over the rate, not a running sum, so no rounding
            // error builds up: the last frame of the 30 s clip is at exactly 749/25.
            EXPECT_EQ(*frames[i].time, (MediaTime{static_cast<int64_t>(i), c.fps}));
            double expected = i + 1 < frames.size() ? 1.0 / c.fps : c.last;
            EXPECT_NEAR(frames[i].duration, expected, 1e-9);
        }
        // No tolerance here: even by rounding, the last frame may not outlast an interval.
        EXPECT_LE(frames.back().duration, 1.0 / c.fps);
    }
}

TEST(MediaImport, ClipFramesCarryTheDisplaySizeAndTheirOwnPictures) {
    FakeServices fakes;
    FakeClip clip;
    clip.duration = 0.3;
    clip.natural = {1920, 1080};
    // The quarter turn shows the 1920 × 1080 track as 1080 × 1920, and both the frame's size and
    // its preview must follow the turned shape.
    clip.transform = {0, 1, -1, 0, 1080, 0};  // a phone held upright
    fakes.video.clips["/in/c.mov"] = clip;
    std::vector<GIFFrame> frames = GIFMedia::load(fakes.services, "/in/c.mov", 10);

    ASSERT_EQ(frames.size(), 3u);
    // The maximum size is set once and before the first picture, as it applies to the requests
    // that follow it. The pictures are then asked for in rising time order.
    const std::vector<std::string> calls{"max 320x320", "picture 0/10", "picture 1/10", "picture 2/10"};
    EXPECT_EQ(fakes.video.calls, calls);
    for (size_t i = 0; i < frames.size(); ++i) {
        const GIFFrame& frame = frames[i];
        EXPECT_EQ(frame.url, "/in/c.mov");
        EXPECT_EQ(frame.size, (SizeF{1080, 1920}));
        ASSERT_TRUE(frame.thumbnail);
        // The height decides the fit in the box of 320: 320 / 1920 is one sixth, and 1080 / 6 =
        // 180.
        EXPECT_EQ(frame.thumbnail->width, 180);
        EXPECT_EQ(frame.thumbnail->height, 320);
        // By default the fake paints red as the time value × 10, so frame 2, at 2/10, starts with
        // the byte 20.
        EXPECT_EQ(frame.thumbnail->rgba[0], i * 10);  // the picture at the frame's own time
        EXPECT_EQ(frame.fit, GIFFit::fit);
        EXPECT_EQ(frame.scale, 100);
        EXPECT_EQ(frame.x, 0);
        EXPECT_EQ(frame.y, 0);
    }
    EXPECT_NE(frames[0].id, frames[1].id);
}

TEST(MediaImport, MissingTailPictureRepeatsThePreviousOne) {
    struct Case {
        double duration;
        double tail;
    };
    // 2.05 s leaves 0.05 s after 2.0 s; 2.01 s leaves 0.01 s, stretched to the shortest tail of 0.02 s.
    const std::vector<Case> cases{{2.05, 0.05}, {2.01, 0.02}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.duration);
        FakeServices fakes;
        FakeClip clip;
        clip.duration = c.duration;
        // The fake matches the time value alone. At 10 fps the value 20 is 2.0 s, the start of the
        // 21st and last frame.
        clip.failing = {20};
        fakes.video.clips["/in/c.mp4"] = clip;
        std::vector<GIFFrame> frames = GIFMedia::load(fakes.services, "/in/c.mp4", 10);

        ASSERT_EQ(frames.size(), 21u);
        const GIFFrame& tail = frames[20];
        const GIFFrame& previous = frames[19];
        EXPECT_NE(tail.id, previous.id);
        // The tail takes over the time of frame 19 as well as its picture, so decoding the tail
        // again later asks for a picture that exists and not for the one that failed. Its id stays
        // its own, as it is a separate frame.
        EXPECT_EQ(tail.time, previous.time);
        EXPECT_EQ(tail.thumbnail, previous.thumbnail);
        EXPECT_NEAR(tail.duration, c.tail, 1e-9);
    }
}

TEST(MediaImport, PictureFailuresOutsideTheTailPassThePlatformErrorOn) {
    struct Case {
        double duration;
        int64_t failing;
    };
    // Time 0 never has a frame to repeat; time 1.0 of a 2.05 s clip is not its short tail; the last
    // picture of a 2.0 s clip is a full interval.
    const std::vector<Case> cases{{0.01, 0}, {1.0, 0}, {2.05, 10}, {2.0, 19}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.duration) + " failing at " + std::to_string(c.failing));
        FakeServices fakes;
        FakeClip clip;
        clip.duration = c.duration;
        clip.failing = {c.failing};
        fakes.video.clips["/in/c.mp4"] = clip;
        try {
            GIFMedia::load(fakes.services, "/in/c.mp4", 10);
            ADD_FAILURE() << "expected a PlatformError";
        } catch (const PlatformError& error) {
            // The decoder's own words must arrive unchanged, in a PlatformError and not wrapped in
            // a ToolError.
            EXPECT_EQ(std::string(error.what()), "Cannot decode frame " + std::to_string(c.failing));
        }
    }
}

TEST(MediaImport, WithoutPreviewsOnlyTheFirstAndAShortLastPictureAreDecoded) {
    struct Case {
        double duration;
        std::set<int64_t> failing;
        std::vector<std::string> pictures;  // the requests after "max 320x320"
        size_t previews;
    };
    const std::vector<Case> cases{
        {2.0, {}, {"picture 0/10"}, 1},  // the last interval is whole: nothing to decide
        {2.05, {}, {"picture 0/10", "picture 20/10"}, 2},
        {2.05, {20}, {"picture 0/10", "picture 20/10"}, 1},  // the tail repeats frame 19
        {0.01, {}, {"picture 0/10"}, 1},
        {2.0, {5}, {"picture 0/10"}, 1},  // not looked at; the export meets it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.duration) + " s, " + std::to_string(c.failing.size()) + " failing");
        FakeServices fakes;
        FakeClip clip;
        clip.duration = c.duration;
        clip.failing = c.failing;
        fakes.video.clips["/in/c.mp4"] = clip;
        std::vector<GIFFrame> every;
        // In the last row picture 5 fails outside the tail, so a load with every preview throws.
        // The list then stays empty and the comparison at the end is skipped.
        try {
            every = GIFMedia::load(fakes.services, "/in/c.mp4", 10);
        } catch (const PlatformError&) {
        }
        // The log belongs to the decoder and is shared by all its sources, so the requests of the
        // first load have to go before those of the second are checked.
        fakes.video.calls.clear();
        std::vector<GIFFrame> ends =
            GIFMedia::load(fakes.services, "/in/c.mp4", 10, GIFMedia::ClipPreviews::ends);

        std::vector<std::string> expected{"max 320x320"};
        expected.insert(expected.end(), c.pictures.begin(), c.pictures.end());
        EXPECT_EQ(fakes.video.calls, expected);
        // When the tail repeats frame 19 it has no picture to share, since frame 19 was not
        // decoded in this mode. Only the first frame's preview is left, which makes 1 and not 2.
        EXPECT_EQ(static_cast<size_t>(std::count_if(
                      ends.begin(), ends.end(), [](const GIFFrame& f) { return f.thumbnail != nullptr; })),
                  c.previews);
        ASSERT_TRUE(ends.front().thumbnail);
        if (!every.empty()) {
            ASSERT_EQ(ends.size(), every.size());
            for (size_t i = 0; i < ends.size(); ++i) {
                // Both modes must give the same times and durations. This is why a short tail is
                // decoded even without previews: only the attempt shows whether it stands on its
                // own or repeats frame 19.
                EXPECT_EQ(ends[i].time, every[i].time) << "frame " << i;
                EXPECT_EQ(ends[i].duration, every[i].duration) << "frame " << i;
                EXPECT_EQ(ends[i].size, every[i].size) << "frame " << i;
            }
        }
    }
}

// The frames that keep their decoded picture for the estimate: its picks (the first, and in a clip of
// 100 frames or more one half a second later and, for the smaller file, two more 1.5 s apart after that,
// a flat one passed over for one a second later), the
// frames they are written after, and the frames the export's palette is made of (every k-th of n, k =
// ceil(n / 8)).
std::set<size_t> keptFrames(const std::vector<GIFFrame>& frames) {
    std::set<size_t> kept;
    for (size_t i = 0; i < frames.size(); ++i) {
        if (frames[i].kept) {
            kept.insert(i);
        }
    }
    return kept;
}

TEST(MediaImport, AClipKeepsThePicturesItsEstimateWritesAtFullSize) {
    const auto detailed = [](MediaTime, int64_t w, int64_t h) { return mediafakes::gradient(w, h); };
    // Every pixel has the same colour, which makes a picture flat and has the estimate pass over
    // it, whereas nearly every pixel of the gradient differs.
    const auto flat = [](MediaTime, int64_t w, int64_t h) { return mediafakes::solid(w, h, {9, 9, 9, 255}); };
    struct Case {
        std::string name;
        double duration;
        std::function<SharedPicture(MediaTime, int64_t, int64_t)> pattern;
        GIFMedia::ClipPreviews previews;
        std::set<size_t> kept;
    };
    // The short clip has 10 frames, so k = ceil(10 / 8) = 2 and the palette takes 0, 2, 4, 6 and
    // 8. With 120 frames k is 15, giving 0, 15, 30 and so on up to 105; the other numbers come
    // from the estimate. In the fourth row frame 5 is still flat, so frame 15, a second later, is
    // taken with 14 before it, and the next pick moves on to 30 with 29.
    const std::vector<Case> cases{
        {"short", 1, detailed, GIFMedia::ClipPreviews::every, {0, 1, 2, 4, 6, 8}},
        {"long",
         12,
         detailed,
         GIFMedia::ClipPreviews::every,
         {0, 1, 4, 5, 15, 19, 20, 30, 34, 35, 45, 60, 75, 90, 105}},
        {"long and flat", 12, flat, GIFMedia::ClipPreviews::every, {0, 1, 15, 30, 45, 60, 75, 90, 105}},
        {"flat for its first second and a half",
         12,
         [&](MediaTime t, int64_t w, int64_t h) { return t.value < 15 ? flat(t, w, h) : detailed(t, w, h); },
         GIFMedia::ClipPreviews::every,
         {0, 1, 14, 15, 29, 30, 45, 60, 75, 90, 105}},
        {"without previews", 12, detailed, GIFMedia::ClipPreviews::ends, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeServices fakes;
        FakeClip clip;
        clip.duration = c.duration;
        clip.pattern = c.pattern;
        fakes.video.clips["/in/c.mp4"] = clip;
        // Room for over a thousand pictures of 1000 bytes, so here the choice of frames is the
        // only limit, not the budget.
        GIFMedia::KeptBudget budget(1 << 20);
        std::vector<GIFFrame> frames =
            GIFMedia::load(fakes.services, "/in/c.mp4", 10, c.previews, std::nullopt, budget);
        // Without previews nothing is kept, although the first frame is decoded in that mode too.
        EXPECT_EQ(keptFrames(frames), c.kept);
        EXPECT_EQ(budget.used(), static_cast<int64_t>(c.kept.size()) * fakes.video.keptBytes);
    }
}

// The budget bounds the kept pictures alive, over all imports, and the palette's pictures leave a
// quarter of it to the picks of clips imported later; a frame's copies share its picture, and the bytes
// come back with the last of them.
TEST(MediaImport, KeptPicturesStayWithinTheirBudget) {
    FakeServices fakes;
    FakeClip clip;
    clip.duration = 12;
    clip.pattern = [](MediaTime, int64_t w, int64_t h) { return mediafakes::gradient(w, h); };
    fakes.video.clips["/in/c.mp4"] = clip;
    // Twelve pictures fit, and those for the palette alone may bring the total to nine at most.
    // Counted in frame order, 30 is the eighth and still goes in. The picks 34 and 35 may use the
    // reserved quarter and make ten, so the palette's 45 to 105 are left out.
    GIFMedia::KeptBudget budget(12 * fakes.video.keptBytes);
    std::vector<GIFFrame> first = GIFMedia::load(fakes.services, "/in/c.mp4", 10,
                                                 GIFMedia::ClipPreviews::every, std::nullopt, budget);
    EXPECT_EQ(keptFrames(first), (std::set<size_t>{0, 1, 4, 5, 15, 19, 20, 30, 34, 35}));
    std::vector<GIFFrame> second = GIFMedia::load(fakes.services, "/in/c.mp4", 10,
                                                  GIFMedia::ClipPreviews::every, std::nullopt, budget);
    // Two places are free. The first picks of this clip take them, and its later picks and palette
    // frames go without.
    EXPECT_EQ(keptFrames(second), (std::set<size_t>{0, 1}));
    EXPECT_EQ(budget.used(), 12 * fakes.video.keptBytes);

    std::vector<GIFFrame> copies = first;
    first.clear();
    // The copies hold the same pictures as the cleared frames, so nothing is freed yet, and
    // copying them did not count their bytes twice.
    EXPECT_EQ(budget.used(), 12 * fakes.video.keptBytes);
    second.clear();
    // The second import's two pictures had no copies, so their bytes come back at once and the ten
    // of the first import remain.
    EXPECT_EQ(budget.used(), 10 * fakes.video.keptBytes);
    copies.clear();
    EXPECT_EQ(budget.used(), 0);
}

TEST(MediaImport, ClipWithoutVideoTrackIsRefused) {
    FakeServices fakes;
    FakeClip audio;
    // The duration and size keep their valid defaults, so the missing track alone causes the
    // refusal.
    audio.track = false;
    fakes.video.clips["/in/voice.mov"] = audio;
    EXPECT_EQ(loadError(fakes, "/in/voice.mov"), "This file has no readable video track.");
}

TEST(MediaImport, ClipThatCannotBeOpenedPassesTheDemuxerErrorOn) {
    FakeServices fakes;
    // EXPECT_THROW looks at the type only, so the inner handler checks the text first and then
    // rethrows for the outer check to see.
    EXPECT_THROW(
        {
            try {
                GIFMedia::load(fakes.services, "/in/gone.mp4", 10);
            } catch (const PlatformError& error) {
                EXPECT_STREQ(error.what(), "No such file or directory");
                throw;
            }
        },
        PlatformError);
}

TEST(MediaImport, CancellationIsCheckedBeforeEachPicture) {
    FakeServices fakes;
    std::stop_source stop;
    FakeClip clip;
    clip.duration = 2.0;
    // The fake calls this after logging the request and before returning the picture, so the stop
    // arrives in the middle of picture 3, which still completes.
    clip.onPicture = [&](MediaTime t) {
        if (t.value == 3) {
            stop.request_stop();
        }
    };
    fakes.video.clips["/in/c.mp4"] = clip;
    // load takes no stop token; it sees the one this scope sets, so the scope has to be alive
    // during the call.
    CancellationScope scope(stop.get_token());
    EXPECT_THROW(GIFMedia::load(fakes.services, "/in/c.mp4", 10), TaskCancelled);
    // Picture 3 was being decoded when the job was cancelled; no picture was asked for after it.
    EXPECT_EQ(fakes.video.calls.back(), "picture 3/10");
}

TEST(MediaImport, StillImagesIgnoreCancellation) {
    FakeServices fakes;
    fakes.images.files["/in/p.png"] = FakeImage{};
    std::stop_source stop;
    // The stop comes before the load even begins, a point at which a clip would be cancelled ahead
    // of its first picture. A still must come back all the same.
    stop.request_stop();
    CancellationScope scope(stop.get_token());
    EXPECT_EQ(GIFMedia::load(fakes.services, "/in/p.png", 10).size(), 1u);
}

}  // namespace
