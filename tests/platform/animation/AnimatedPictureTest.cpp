// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PlatformError.h"
#include "platform/animation/AnimatedPictureDecoder.h"
#include "platform/animation/AnimatedPictureSource.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

fs::path fixture(const std::string& folder, const std::string& name) {
    return fs::path(ORVI_FIXTURES) / folder / name;
}

// Stands in for FFmpeg: records what it was asked to open.
class RecordingClips final : public VideoDecoder {
public:
    std::unique_ptr<VideoSource> open(const std::filesystem::path& file) override {
        opened.push_back(file);
        throw PlatformError("clip decoder");
    }
    std::vector<fs::path> opened;
};

std::string errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const PlatformError& error) {
        return error.what();
    }
    return "(no error)";
}

using RGBA = std::array<uint8_t, 4>;

RGBA pixel(const Picture& picture, int64_t x, int64_t y) {
    const uint8_t* p = &picture.rgba[static_cast<size_t>((y * picture.width + x) * 4)];
    return {p[0], p[1], p[2], p[3]};
}

constexpr RGBA red{255, 0, 0, 255};
constexpr RGBA clear{0, 0, 0, 0};

// Each fixture: six frames of a red 16 × 16 square moving 8 pixels right per frame from x = 8 over a
// transparent 64 × 32 canvas, each shown for 1/10 s (fast.gif asks for 1/100 s, which counts as 1/10 s).
class Animations : public testing::TestWithParam<const char*> {};

TEST_P(Animations, EachFrameWithItsDurationComposedAsTheFileShowsIt) {
    RecordingClips clips;
    std::unique_ptr<VideoSource> source = AnimatedPictureDecoder(clips).open(fixture("images", GetParam()));
    EXPECT_TRUE(clips.opened.empty());
    EXPECT_EQ(source->naturalSize(), (SizeF{64, 32}));
    EXPECT_NEAR(source->duration(), 0.6, 1e-9);
    const std::vector<SourceFrame> frames = source->ownFrames();
    ASSERT_EQ(frames.size(), 6u);
    for (size_t k = 0; k < frames.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(frames[k].time.seconds(), 0.1 * static_cast<double>(k), 1e-9);
        EXPECT_NEAR(frames[k].duration, 0.1, 1e-9);
        SharedPicture picture = source->picture(frames[k].time);
        ASSERT_EQ(picture->width, 64);
        ASSERT_EQ(picture->height, 32);
        EXPECT_TRUE(picture->hasAlpha);
        const auto x = static_cast<int64_t>(8 * k + 8);
        EXPECT_EQ(pixel(*picture, x, 8), red);
        EXPECT_EQ(pixel(*picture, x + 15, 23), red);
        EXPECT_EQ(pixel(*picture, x + 16, 16), clear);
        EXPECT_EQ(pixel(*picture, x, 7), clear);
        // Where the square was a frame ago is transparent again.
        EXPECT_EQ(pixel(*picture, x - 1, 16), clear);
        // Just before the next frame starts, the picture is still this one.
        const MediaTime justBefore{frames[k].time.value * 1000 / frames[k].time.timescale + 99, 1000};
        EXPECT_EQ(source->picture(justBefore)->rgba, picture->rgba);
    }
    EXPECT_EQ(errorOf([&] { source->picture({6, 10}); }), "End of file");
    EXPECT_EQ(errorOf([&] { source->picture({-1, 10}); }), "Invalid argument");

    // A step back composites again from the first frame; the picture is the same.
    auto& animated = dynamic_cast<AnimatedPictureSource&>(*source);
    const int64_t before = animated.decodedFrames();
    EXPECT_EQ(before, 6);
    SharedPicture third = source->picture({2, 10});
    EXPECT_EQ(animated.decodedFrames(), before + 3);
    EXPECT_EQ(pixel(*third, 24, 8), red);
    // Reduced to fit a maximum size, aspect kept.
    source->setMaximumSize(32, 32);
    EXPECT_EQ(source->picture({2, 10})->width, 32);
    EXPECT_EQ(source->picture({2, 10})->height, 16);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Animations,
                         testing::Values("fast.gif", "animated.webp", "animated.apng", "animated-apng.png"),
                         [](const testing::TestParamInfo<const char*>& param) {
                             std::string name = param.param;
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) {
                                     c = '_';
                                 }
                             }
                             return name;
                         });

TEST(AnimatedPictureDecoder, StillPicturesAreRefusedAndEverythingElseGoesToTheClipDecoder) {
    RecordingClips clips;
    AnimatedPictureDecoder decoder(clips);
    // Told by content: a still PNG or WebP is no animation, whatever its name.
    for (const char* still : {"opaque.png", "picture.webp"}) {
        EXPECT_EQ(errorOf([&] { decoder.open(fixture("images", still)); }),
                  "Invalid data found when processing input")
            << still;
    }
    EXPECT_EQ(errorOf([&] { decoder.open(fixture("video", "clip-2s.webm")); }), "clip decoder");
    EXPECT_EQ(errorOf([&] { decoder.open(fixture("images", "missing.gif")); }), "clip decoder");
    ASSERT_EQ(clips.opened.size(), 2u);
    EXPECT_EQ(clips.opened[0].filename(), "clip-2s.webm");
    // A one-frame GIF is an animation of one frame; import reads it as a still.
    EXPECT_EQ(decoder.open(fixture("images", "picture.gif"))->ownFrames().size(), 1u);
}

// Cut short, flipped or lying: a clear failure or fewer frames, never a crash or a hang.
TEST(AnimatedPictureDecoder, DamagedFilesFailWithTheLibrarysWordsOrKeepTheirWholeFrames) {
    RecordingClips clips;
    AnimatedPictureDecoder decoder(clips);
    const fs::path folder = fs::temp_directory_path() / ("orvi-animation-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    for (const char* name : {"fast.gif", "animated.webp", "animated.apng"}) {
        std::ifstream in(fixture("images", name), std::ios::binary);
        std::string bytes(static_cast<size_t>(fs::file_size(fixture("images", name))), '\0');
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        for (size_t cut : {bytes.size() / 4, bytes.size() / 2, bytes.size() - 3}) {
            SCOPED_TRACE(std::string(name) + " cut at " + std::to_string(cut));
            const fs::path file = folder / name;
            std::ofstream(file, std::ios::binary | std::ios::trunc)
                .write(bytes.data(), static_cast<std::streamsize>(cut));
            try {
                std::unique_ptr<VideoSource> source = decoder.open(file);
                for (const SourceFrame& frame : source->ownFrames()) {
                    SharedPicture picture = source->picture(frame.time);
                    ASSERT_EQ(picture->rgba.size(), 64u * 32u * 4u);
                }
            } catch (const PlatformError& error) {
                EXPECT_STRNE(error.what(), "");
            }
        }
    }
    fs::remove_all(folder);
}

}  // namespace
