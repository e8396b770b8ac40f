// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/video/FfmpegVideoSource.h"

#include "platform/PlatformError.h"
#include "platform/video/FfmpegVideoDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path fixture(const std::string& name) {
    return fs::path(ORVI_FIXTURES) / "video" / name;
}

std::unique_ptr<FfmpegVideoSource> openClip(const std::string& name) {
    return std::make_unique<FfmpegVideoSource>(fixture(name));
}

MediaTime micros(int64_t value) {
    return {value, 1'000'000};
}

// The frame number the fixture script paints as 16 blocks (8 × 18 pixels of 64 × 36, bit b at column
// b % 8 and row b / 8); −1 when a block is neither black nor white.
int frameNumber(const Picture& picture) {
    int number = 0;
    for (int bit = 0; bit < 16; ++bit) {
        const int64_t x = (bit % 8 * 8 + 4) * picture.width / 64;
        const int64_t y = (bit / 8 * 18 + 9) * picture.height / 36;
        const uint8_t level = picture.rgba[static_cast<size_t>((y * picture.width + x) * 4)];
        if (level > 200) {
            number |= 1 << bit;
        } else if (level > 55) {
            return -1;
        }
    }
    return number;
}

std::string errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const PlatformError& error) {
        return error.what();
    }
    return "(no error)";
}

// Frame start times of a fixture in microseconds, and where its last frame ends.
struct Timing {
    std::string file;
    std::vector<int64_t> starts;
    int64_t end = 0;
};

void PrintTo(const Timing& timing, std::ostream* out) {
    *out << timing.file;
}

Timing constantRate(std::string file, int frames, int fps) {
    Timing timing{std::move(file), {}, int64_t{frames} * 1'000'000 / fps};
    for (int i = 0; i < frames; ++i) {
        timing.starts.push_back(int64_t{i} * 1'000'000 / fps);
    }
    return timing;
}

// vfr.mp4: durations repeat 40, 80, 120 ms.
Timing variableRate() {
    Timing timing{"vfr.mp4", {}, 2'400'000};
    const int64_t offsets[3] = {0, 1, 3};
    for (int i = 0; i < 30; ++i) {
        timing.starts.push_back(40'000 * (6 * (i / 3) + offsets[i % 3]));
    }
    return timing;
}

class FrameTiming : public testing::TestWithParam<Timing> {};

TEST_P(FrameTiming, EveryFrameFromItsStartToJustBeforeTheNextInOneForwardPass) {
    const Timing& timing = GetParam();
    auto clip = openClip(timing.file);
    const size_t count = timing.starts.size();
    for (size_t i = 0; i < count; ++i) {
        const int64_t next = i + 1 < count ? timing.starts[i + 1] : timing.end;
        EXPECT_EQ(frameNumber(*clip->picture(micros(timing.starts[i]))), static_cast<int>(i))
            << "at its start";
        EXPECT_EQ(frameNumber(*clip->picture(micros(next - 1))), static_cast<int>(i))
            << "just before the next";
    }
    EXPECT_EQ(errorOf([&] { clip->picture(micros(timing.end)); }), "End of file");
    EXPECT_EQ(clip->decodedFrames(), static_cast<int64_t>(count));
    EXPECT_EQ(clip->seeks(), 0);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FrameTiming,
                         testing::Values(constantRate("clip-2s.mp4", 50, 25),
                                         constantRate("clip-2s.mov", 50, 25),
                                         constantRate("clip-2.05s.m4v", 41, 20),
                                         Timing{"clip-0.01s.mp4", {0}, 10'000},
                                         constantRate("bframes.mp4", 100, 25), variableRate()),
                         [](const testing::TestParamInfo<Timing>& param) {
                             std::string name = param.param.file;
                             std::replace_if(
                                 name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                             return name;
                         });

struct DurationCase {
    std::string file;
    double seconds;
};

TEST(FfmpegVideoSource, DurationsAndSizesOfPlainClips) {
    std::vector<DurationCase> cases = {
        {"clip-30.0005s.mp4", 30.0005}, {"bframes.mp4", 4.0}, {"vfr.mp4", 2.4}};
    for (const char* ext : {"mp4", "mov", "m4v"}) {
        for (auto [stem, seconds] : {std::pair{"clip-2s", 2.0},
                                     {"clip-2.05s", 2.05},
                                     {"clip-0.01s", 0.01},
                                     {"clip-30s", 30.0},
                                     {"clip-30.01s", 30.01}}) {
            cases.push_back({std::string(stem) + "." + ext, seconds});
        }
    }
    for (const auto& [file, seconds] : cases) {
        SCOPED_TRACE(file);
        auto clip = openClip(file);
        EXPECT_TRUE(clip->hasVideoTrack());
        EXPECT_NEAR(clip->duration(), seconds, 1e-9);
        EXPECT_EQ(clip->naturalSize(), (SizeF{64, 36}));
        EXPECT_EQ(clip->transform().apply(clip->naturalSize()), (SizeF{64, 36}));
    }
}

TEST(FfmpegVideoSource, ImportAtTenFramesPerSecondDecodesForwardOnly) {
    auto clip = openClip("clip-30s.mov");
    clip->setMaximumSize(320, 320);
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(frameNumber(*clip->picture({i, 10})), i * 5 / 2) << i;
    }
    EXPECT_EQ(clip->seeks(), 0);
    EXPECT_LE(clip->decodedFrames(), 750);
}

TEST(FfmpegVideoSource, LastFrameLastsUntilTheStreamEnds) {
    // 30.01 s: the last frame starts at 29.96 s and lasts 50 ms, so 30.0 s still shows it.
    auto longer = openClip("clip-30.01s.m4v");
    EXPECT_EQ(frameNumber(*longer->picture({750, 25})), 749);
    EXPECT_EQ(frameNumber(*longer->picture(micros(30'009'999))), 749);
    EXPECT_EQ(errorOf([&] { longer->picture(micros(30'010'000)); }), "End of file");

    auto exact = openClip("clip-30s.mp4");
    EXPECT_EQ(errorOf([&] { exact->picture({750, 25}); }), "End of file");
    // Past the end the source stays usable, backwards and forwards.
    EXPECT_EQ(frameNumber(*exact->picture({0, 25})), 0);
    EXPECT_EQ(frameNumber(*exact->picture({749, 25})), 749);
}

TEST(FfmpegVideoSource, RandomRequestsGiveTheRightFramesAcrossKeyFramesAndReordering) {
    for (const Timing& timing : {constantRate("bframes.mp4", 100, 25), variableRate()}) {
        SCOPED_TRACE(timing.file);
        std::vector<size_t> order(timing.starts.size());
        for (size_t i = 0; i < order.size(); ++i) {
            order[i] = i;
        }
        std::shuffle(order.begin(), order.end(), std::mt19937(12345));
        auto clip = openClip(timing.file);
        for (size_t i : order) {
            const int64_t next = i + 1 < order.size() ? timing.starts[i + 1] : timing.end;
            ASSERT_EQ(frameNumber(*clip->picture(micros((timing.starts[i] + next) / 2))),
                      static_cast<int>(i));
        }
        EXPECT_GT(clip->seeks(), 0);
    }
}

// A source opened for a few pictures decodes on one thread and gives the same pictures.
TEST(FfmpegVideoSource, OpenedForAFewPicturesGivesTheSamePictures) {
    FfmpegVideoDecoder decoder;
    auto few = decoder.openForFew(fixture("bframes.mp4"));
    auto run = decoder.open(fixture("bframes.mp4"));
    for (const MediaTime time : {MediaTime{0, 25}, MediaTime{19, 25}, MediaTime{90, 25}, MediaTime{20, 25}}) {
        const SharedPicture a = few->picture(time);
        const SharedPicture b = run->picture(time);
        EXPECT_EQ(frameNumber(*a), time.value);
        EXPECT_EQ(a->rgba, b->rgba) << time.value;
    }
}

TEST(FfmpegVideoSource, BackwardRequestSeeksToTheGroupThatShowsTheFrame) {
    // Frame 19 is a B-frame shown just before key frame 20, which is decoded before it.
    auto clip = openClip("bframes.mp4");
    EXPECT_EQ(frameNumber(*clip->picture({90, 25})), 90);
    EXPECT_EQ(frameNumber(*clip->picture({19, 25})), 19);
    EXPECT_EQ(frameNumber(*clip->picture({20, 25})), 20);
    EXPECT_EQ(frameNumber(*clip->picture({0, 25})), 0);
    EXPECT_GE(clip->seeks(), 2);
}

TEST(FfmpegVideoSource, FarAheadRequestSeeksInsteadOfDecodingEverything) {
    auto clip = openClip("bframes.mp4");
    EXPECT_EQ(frameNumber(*clip->picture({0, 25})), 0);
    EXPECT_EQ(frameNumber(*clip->picture({95, 25})), 95);
    EXPECT_EQ(clip->seeks(), 1);
    EXPECT_LT(clip->decodedFrames(), 60);
    // The first request may be anywhere.
    auto fresh = openClip("bframes.mp4");
    EXPECT_EQ(frameNumber(*fresh->picture({61, 25})), 61);
    EXPECT_LT(fresh->decodedFrames(), 60);
}

struct SizeCase {
    std::string file;
    int64_t maxWidth, maxHeight;
    int64_t width, height;
};

TEST(FfmpegVideoSource, PicturesFitTheMaximumSizeKeepingAspectWithoutEnlarging) {
    const SizeCase cases[] = {
        {"clip-2s.mp4", 4096, 4096, 64, 36},   {"clip-2s.mp4", 320, 320, 64, 36},
        {"clip-2s.mp4", 32, 32, 32, 18},       {"clip-2s.mp4", 16, 100, 16, 9},
        {"clip-2s.mp4", 100, 9, 16, 9},        {"clip-2s.mp4", 1, 1, 1, 1},
        {"clip-2s.mp4", 0, -5, 1, 1},          {"rotation-cw90.mp4", 320, 320, 36, 64},
        {"rotation-cw90.mp4", 18, 18, 10, 18}, {"rotation-180.mov", 32, 32, 32, 18},
        {"sar-2to1.mp4", 320, 320, 64, 36},    {"sar-2to1.mp4", 32, 32, 32, 18},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file + " in " + std::to_string(c.maxWidth) + "×" + std::to_string(c.maxHeight));
        auto clip = openClip(c.file);
        clip->setMaximumSize(c.maxWidth, c.maxHeight);
        SharedPicture picture = clip->picture({1, 25});
        EXPECT_EQ(picture->width, c.width);
        EXPECT_EQ(picture->height, c.height);
        EXPECT_EQ(picture->rgba.size(), static_cast<size_t>(c.width * c.height * 4));
        if (c.file == "clip-2s.mp4" && c.width >= 16) {
            EXPECT_EQ(frameNumber(*picture), 1);
        }
    }
}

TEST(FfmpegVideoSource, MaximumSizeAppliesToTheNextRequestOfTheSameFrame) {
    auto clip = openClip("clip-2s.mp4");
    clip->setMaximumSize(320, 320);
    SharedPicture large = clip->picture({3, 25});
    clip->setMaximumSize(32, 32);
    SharedPicture small = clip->picture({3, 25});
    EXPECT_EQ(large->width, 64);
    EXPECT_EQ(small->width, 32);
    EXPECT_EQ(frameNumber(*small), 3);
}

// A kept frame gives, at any size and after its clip has closed, the pixels its clip gives at that size:
// turned, widened, premultiplied and colour-converted the same. (HDR pictures of an odd small width came
// out differently on every conversion while swscale's blocks ran past their rows.)
TEST(FfmpegVideoSource, AKeptFrameGivesTheClipsOwnPicturesAtAnySize) {
    struct Size {
        int64_t width;
        int64_t height;
    };
    const std::vector<Size> sizes{{17, 30}, {4096, 4096}, {40, 40}, {17, 30}};
    for (const std::string name :
         {"clip-2s.mp4", "rotation-cw90.mp4", "alpha.mov", "colour-hlg.mp4", "colour-pq.mp4", "sar-2to1.mp4"}) {
        SCOPED_TRACE(name);
        auto clip = openClip(name);
        EXPECT_EQ(clip->keep(), nullptr);
        clip->setMaximumSize(32, 32);
        std::vector<std::pair<MediaTime, SharedKept>> kept;
        for (const MediaTime time : {MediaTime{0, 25}, MediaTime{1, 25}}) {
            ASSERT_TRUE(clip->picture(time));
            kept.emplace_back(time, clip->keep());
            ASSERT_TRUE(kept.back().second);
            EXPECT_GT(kept.back().second->bytes(), 0);
        }
        clip.reset();
        for (const auto& [time, picture] : kept) {
            for (const Size& size : sizes) {
                SCOPED_TRACE(std::to_string(time.value) + " at " + std::to_string(size.width) + "x" +
                             std::to_string(size.height));
                auto fresh = openClip(name);
                fresh->setMaximumSize(size.width, size.height);
                const SharedPicture expected = fresh->picture(time);
                const SharedPicture got = picture->picture(size.width, size.height);
                ASSERT_TRUE(expected && got);
                EXPECT_EQ(got->width, expected->width);
                EXPECT_EQ(got->height, expected->height);
                EXPECT_EQ(got->hasAlpha, expected->hasAlpha);
                EXPECT_TRUE(got->rgba == expected->rgba);
            }
        }
    }
}

enum class Corner { topLeft, topRight, bottomRight, bottomLeft };

struct RotationCase {
    std::string file;
    AffineTransform transform;
    SizeF upright;
    Corner marker;
};

bool isRed(const Picture& picture, int64_t x, int64_t y) {
    const uint8_t* p = &picture.rgba[static_cast<size_t>((y * picture.width + x) * 4)];
    return p[0] > 200 && p[1] < 80 && p[2] < 80;
}

TEST(FfmpegVideoSource, DisplayMatrixTurnsPicturesUpright) {
    const RotationCase cases[] = {
        {"rotation-0.mp4", {1, 0, 0, 1, 0, 0}, {64, 36}, Corner::topLeft},
        // Filmed upright on a phone: coded landscape, shown portrait.
        {"rotation-cw90.mp4", {0, 1, -1, 0, 36, 0}, {36, 64}, Corner::topRight},
        {"rotation-180.mov", {-1, 0, 0, -1, 64, 36}, {64, 36}, Corner::bottomRight},
        {"rotation-ccw90.mp4", {0, -1, 1, 0, 0, 64}, {36, 64}, Corner::bottomLeft},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto clip = openClip(c.file);
        EXPECT_EQ(clip->naturalSize(), (SizeF{64, 36}));
        const AffineTransform t = clip->transform();
        EXPECT_EQ((std::vector<double>{t.a, t.b, t.c, t.d, t.tx, t.ty}),
                  (std::vector<double>{c.transform.a, c.transform.b, c.transform.c, c.transform.d,
                                       c.transform.tx, c.transform.ty}));
        EXPECT_EQ(t.apply(clip->naturalSize()), c.upright);

        clip->setMaximumSize(320, 320);
        SharedPicture picture = clip->picture({0, 25});
        ASSERT_EQ(picture->width, static_cast<int64_t>(c.upright.width));
        ASSERT_EQ(picture->height, static_cast<int64_t>(c.upright.height));
        const int64_t right = picture->width - 5, bottom = picture->height - 5;
        const bool corners[4] = {isRed(*picture, 4, 4), isRed(*picture, right, 4),
                                 isRed(*picture, right, bottom), isRed(*picture, 4, bottom)};
        for (int corner = 0; corner < 4; ++corner) {
            EXPECT_EQ(corners[corner], corner == static_cast<int>(c.marker)) << "corner " << corner;
        }
    }
}

TEST(FfmpegVideoSource, NonSquarePixelsAreWidenedToTheDisplayAspect) {
    // 32 × 36 coded at 2:1 with an 8-pixel marker: 16 pixels wide once shown.
    auto clip = openClip("sar-2to1.mp4");
    EXPECT_EQ(clip->naturalSize(), (SizeF{64, 36}));
    SharedPicture picture = clip->picture({0, 25});
    EXPECT_TRUE(isRed(*picture, 4, 4));
    EXPECT_TRUE(isRed(*picture, 12, 4));
    EXPECT_FALSE(isRed(*picture, 20, 4));
}

TEST(FfmpegVideoSource, AlphaIsPremultipliedAndOpaqueClipsSayNoAlpha) {
    // (200, 100, 50) at alpha 127.
    SharedPicture translucent = openClip("alpha.mov")->picture({0, 10});
    EXPECT_TRUE(translucent->hasAlpha);
    for (size_t i = 0; i < translucent->rgba.size(); i += 4) {
        ASSERT_NEAR(translucent->rgba[i], 100, 1);
        ASSERT_NEAR(translucent->rgba[i + 1], 50, 1);
        ASSERT_NEAR(translucent->rgba[i + 2], 25, 1);
        ASSERT_EQ(translucent->rgba[i + 3], 127);
    }
    SharedPicture opaque = openClip("clip-2s.mp4")->picture({0, 25});
    EXPECT_FALSE(opaque->hasAlpha);
    for (size_t i = 3; i < opaque->rgba.size(); i += 4) {
        ASSERT_EQ(opaque->rgba[i], 255);
    }
}

TEST(FfmpegVideoSource, UnreadableFilesFailToOpenWithFfmpegsWordsAndPrintNothing) {
    const std::pair<const char*, const char*> cases[] = {
        {"empty.mp4", "Invalid data found when processing input"},
        {"random.mp4", "Invalid data found when processing input"},
        {"png-named.mp4", "Invalid data found when processing input"},
        {"truncated-no-index.mp4", "Invalid data found when processing input"},
        {"elementary-stream.mp4", "Invalid data found when processing input"},
        {"missing.mp4", "No such file or directory"},
    };
    testing::internal::CaptureStderr();
    for (const auto& [file, text] : cases) {
        const char* name = file;  // clang 14 cannot capture a structured binding
        EXPECT_EQ(errorOf([&] { FfmpegVideoDecoder().open(fixture(name)); }), text) << file;
    }
    // Raw pictures of 60000 × 60000, which the decoder leaves without a size: no readable video.
    EXPECT_FALSE(FfmpegVideoDecoder().open(fixture("huge-dimensions.mov"))->hasVideoTrack());
    // Probing the content reads it, and a folder cannot be read.
    EXPECT_EQ(errorOf([&] { FfmpegVideoDecoder().open(fs::path(ORVI_FIXTURES) / "video"); }),
              "Is a directory");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(FfmpegVideoSource, AudioOnlyClipsHaveNoVideoTrackEvenWithACoverPicture) {
    for (const char* file : {"audio-only.mov", "audio-with-cover.m4v"}) {
        SCOPED_TRACE(file);
        auto clip = openClip(file);
        EXPECT_FALSE(clip->hasVideoTrack());
        EXPECT_NEAR(clip->duration(), 0.5, 0.05);
        EXPECT_EQ(clip->naturalSize(), (SizeF{0, 0}));
        EXPECT_EQ(errorOf([&] { clip->picture({0, 10}); }), "Stream not found");
    }
}

TEST(FfmpegVideoSource, DamagedClipsGiveEarlyFramesAndErrorsLater) {
    // The file stops inside frame 5: frames 0 to 4 decode, later times fail with the decoder's words.
    auto truncated = openClip("truncated-frames.mp4");
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(frameNumber(*truncated->picture({i, 25})), i);
    }
    EXPECT_EQ(errorOf([&] { truncated->picture({5, 25}); }), "Invalid data found when processing input");
    EXPECT_EQ(errorOf([&] { truncated->picture({49, 25}); }), "Invalid data found when processing input");
    EXPECT_EQ(frameNumber(*truncated->picture({1, 25})), 1);

    // Every frame at time 0: only the first has an interval, and it is one frame long.
    auto stuck = openClip("zero-durations.mp4");
    EXPECT_EQ(frameNumber(*stuck->picture({0, 25})), 0);
    EXPECT_EQ(errorOf([&] { stuck->picture({1, 1}); }), "End of file");
}

TEST(FfmpegVideoSource, RejectsNegativeTimesAndBadTimeScales) {
    auto clip = openClip("clip-2s.mp4");
    EXPECT_EQ(errorOf([&] { clip->picture({-1, 25}); }), "Invalid argument");
    EXPECT_EQ(errorOf([&] { clip->picture({1, 0}); }), "Invalid argument");
    EXPECT_EQ(errorOf([&] { clip->picture({std::numeric_limits<int64_t>::max(), 1}); }), "End of file");
    EXPECT_EQ(frameNumber(*clip->picture({2, 25})), 2);
}

TEST(FfmpegVideoSource, FileNamesAreOnlyFileNames) {
    // A colon would otherwise make "a" a protocol name.
    const fs::path folder = fs::temp_directory_path() / ("orvi-video-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    fs::copy_file(fixture("clip-2s.mp4"), folder / "a:b.mp4", fs::copy_options::overwrite_existing);
    auto clip = FfmpegVideoDecoder().open(folder / "a:b.mp4");
    EXPECT_NEAR(clip->duration(), 2.0, 1e-9);
    EXPECT_EQ(frameNumber(*clip->picture({7, 25})), 7);
    fs::remove_all(folder);
}

TEST(FfmpegVideoSource, ReorderedFramesWithoutCompositionOffsetsFollowTheDecodersClock) {
    // With no ctts box every packet's pts is its dts, while frames come out on the decoder's best-effort
    // clock. What a full decode shows at each tick of 1/12800 s: a request every tick leaves no frame
    // out. Requests at 10, 15 and 20 frames per second skip frames, and must show the same.
    std::vector<int> shownAt;
    {
        auto every = openClip("bframes-no-ctts.mp4");
        for (int64_t tick = 0; tick < 4 * 12800; ++tick) {
            shownAt.push_back(frameNumber(*every->picture({tick, 12800})));
        }
    }
    EXPECT_EQ(shownAt.back(), 97);  // frames 98 and 99 come out with earlier times
    for (int fps : {10, 15, 20}) {
        SCOPED_TRACE(std::to_string(fps) + " fps");
        auto clip = openClip("bframes-no-ctts.mp4");
        int wrong = 0;
        for (int i = 0; i < 4 * fps; ++i) {
            const int shown = frameNumber(*clip->picture({i, fps}));
            const int expected = shownAt[static_cast<size_t>(int64_t{i} * 12800 / fps)];
            wrong += shown != expected;
            EXPECT_EQ(shown, expected) << "at " << i << "/" << fps;
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(FfmpegVideoSource, VideoThatStartsAfterTheAudioEndsOnTheFilesTimeline) {
    // The 4 s numbered clip starts 2 s into 6 s of sound: the first picture stands until then.
    auto clip = openClip("late-video.mp4");
    EXPECT_NEAR(clip->duration(), 6.0, 1e-9);
    EXPECT_EQ(frameNumber(*clip->picture({0, 25})), 0);
    EXPECT_EQ(frameNumber(*clip->picture({49, 25})), 0);
    for (int k = 0; k < 100; ++k) {
        ASSERT_EQ(frameNumber(*clip->picture({50 + k, 25})), k);
    }
    EXPECT_EQ(errorOf([&] { clip->picture({150, 25}); }), "End of file");
}

TEST(FfmpegVideoSource, DamagedKeyFrameGivesTheSamePicturesWithAnyNumberOfThreads) {
    // Frame threads conceal the damage from neighbours still being decoded, differently each run. The
    // requests skip frames (which are then dropped), jump ahead and back, then take every frame.
    std::vector<MediaTime> times;
    for (int i = 0; i < 30; ++i) {
        times.push_back({i, 10});
    }
    for (int i : {60, 20, 45, 5}) {
        times.push_back({i, 25});
    }
    for (int i = 0; i < 75; ++i) {
        times.push_back({i, 25});
    }
    auto picturesWith = [&times](int threads) {
        FfmpegVideoSource clip(fixture("damaged-key.mp4"), threads);
        std::vector<std::vector<uint8_t>> pictures;
        for (MediaTime time : times) {
            pictures.push_back(clip.picture(time)->rgba);
        }
        return pictures;
    };
    const auto one = picturesWith(1);
    for (int threads : {2, 3, 8, 16}) {
        const auto many = picturesWith(threads);
        int differing = 0;
        for (size_t i = 0; i < one.size(); ++i) {
            differing += many[i] != one[i];
        }
        EXPECT_EQ(differing, 0) << threads << " threads";
    }
}

// Peak signal-to-noise ratio in dB of two pictures of one size over their red, green and blue.
double psnr(const Picture& a, const Picture& b) {
    double sum = 0;
    int64_t count = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i) {
        if (i % 4 != 3) {
            const double d = static_cast<double>(a.rgba[i]) - b.rgba[i];
            sum += d * d;
            ++count;
        }
    }
    return sum == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 * static_cast<double>(count) / sum);
}

TEST(FfmpegVideoSource, WideGamutAndHdrClipsComeBackCloseToTheirSdrPicture) {
    // One picture as an SDR BT.709 clip and carried in BT.2020 SDR, HLG and PQ (converted by zscale,
    // SDR white at 100 cd/m²), whose own way back gives 38.5, 37.0 and 33.6 dB. Read as BT.709 they were
    // 12–20 dB off. HLG and PQ lose a little more at the top, where the roll-off makes room for
    // highlights: this picture's bars are full of components at 100 %.
    const SharedPicture sdr = openClip("colour-bt709.mp4")->picture({0, 25});
    const std::pair<const char*, double> cases[] = {
        {"colour-bt2020.mp4", 37.0}, {"colour-hlg.mp4", 31.5}, {"colour-pq.mp4", 29.5}};
    for (const auto& [file, least] : cases) {
        SCOPED_TRACE(file);
        const SharedPicture picture = openClip(file)->picture({0, 25});
        ASSERT_EQ(picture->width, sdr->width);
        ASSERT_EQ(picture->height, sdr->height);
        EXPECT_GE(psnr(*picture, *sdr), least);
        // Mid-tones, below the roll-off, stay where they were.
        double worst = 0;
        for (size_t i = 0; i < sdr->rgba.size(); i += 4) {
            const int largest = std::max({sdr->rgba[i], sdr->rgba[i + 1], sdr->rgba[i + 2]});
            if (largest < 200) {
                for (size_t c = i; c < i + 3; ++c) {
                    worst = std::max(worst, std::abs(static_cast<double>(picture->rgba[c]) - sdr->rgba[c]));
                }
            }
        }
        EXPECT_LE(worst, 12.0);
    }
}

TEST(FfmpegVideoSource, Bt601ClipTaggedOnlyByItsPrimariesUsesTheBt601Matrix) {
    // SMPTE bars at 1280 × 720: high definition would otherwise be taken for BT.709. The top row's
    // seven bars are 75 % white, yellow, cyan, green, magenta, red and blue.
    SharedPicture bars = openClip("colour-bt601-720p.mp4")->picture({0, 25});
    ASSERT_EQ(bars->width, 1280);
    const int expected[7][3] = {{191, 191, 191}, {191, 191, 0}, {0, 191, 191}, {0, 191, 0},
                                {191, 0, 191},   {191, 0, 0},   {0, 0, 191}};
    for (int bar = 0; bar < 7; ++bar) {
        const int64_t x = (2 * bar + 1) * 1280 / 14;
        const uint8_t* p = &bars->rgba[static_cast<size_t>((100 * 1280 + x) * 4)];
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(p[c], expected[bar][c], 4) << "bar " << bar << " component " << c;
        }
    }
}

TEST(FfmpegVideoSource, SourcesOnDifferentThreadsDecodeIndependently) {
    std::vector<int> wrong(2, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&wrong, t] {
            auto clip = openClip("bframes.mp4");
            for (int i = 0; i < 100; ++i) {
                wrong[static_cast<size_t>(t)] += frameNumber(*clip->picture({i, 25})) != i;
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong, (std::vector<int>{0, 0}));
}

}  // namespace
