// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PlatformError.h"
#include "platform/video/FfmpegVideoSource.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

fs::path fixture(const std::string& folder, const std::string& name) {
    return fs::path(ORVI_FIXTURES) / folder / name;
}

// The frame number painted by the fixture scripts; −1 when a block is neither black nor white.
int frameNumber(const Picture& picture) {
    int number = 0;
    for (int bit = 0; bit < 16; ++bit) {
        const int64_t x = (bit % 8 * 8 + 4) * picture.width / 64;
        const int64_t y = (bit / 8 * 18 + 9) * picture.height / 36;
        const uint8_t level = picture.rgba[static_cast<size_t>((y * picture.width + x) * 4 + 1)];
        if (level > 200) {
            number |= 1 << bit;
        } else if (level > 55) {
            return -1;
        }
    }
    return number;
}

struct Container {
    std::string file;
    const char* codec;  // for the reader of a failure
};

void PrintTo(const Container& container, std::ostream* out) {
    *out << container.file << " (" << container.codec << ")";
}

class Containers : public testing::TestWithParam<Container> {};

// 50 numbered frames at 25 per second in each container: every frame at its exact start and just before
// the next, in one forward pass without seeking, and nothing at the end. The MPEG-TS clips start their
// clock at 1.4 s, and the times asked for are still the clip's own from zero.
TEST_P(Containers, EveryFrameAtItsExactTimeInOneForwardPass) {
    FfmpegVideoSource clip(fixture("video", GetParam().file));
    ASSERT_TRUE(clip.hasVideoTrack());
    EXPECT_NEAR(clip.duration(), 2.0, 0.001);
    EXPECT_EQ(clip.naturalSize(), (SizeF{64, 36}));
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(frameNumber(*clip.picture({i, 25})), i) << "at its start";
        EXPECT_EQ(frameNumber(*clip.picture({40 * i + 39, 1000})), i) << "just before the next";
    }
    EXPECT_EQ(clip.seeks(), 0);
    EXPECT_EQ(clip.decodedFrames(), 50);
    // Back to the start, then into the middle: a seek each way.
    EXPECT_EQ(frameNumber(*clip.picture({0, 25})), 0);
    EXPECT_EQ(frameNumber(*clip.picture({37, 25})), 37);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Containers,
                         testing::Values(Container{"clip-2s.webm", "VP9"}, Container{"vp8.webm", "VP8"},
                                         Container{"clip-2s.mkv", "H.264"}, Container{"av1.mkv", "AV1"},
                                         Container{"clip-2s.avi", "MPEG-4 Part 2"},
                                         Container{"clip-2s.ts", "H.264"}, Container{"clip-2s.mts", "H.264"},
                                         Container{"clip-2s.m2ts", "H.264"},
                                         Container{"clip-2s.3gp", "H.264"},
                                         Container{"clip-2s.ogv", "Theora"}),
                         [](const testing::TestParamInfo<Container>& param) {
                             std::string name = param.param.file;
                             std::replace_if(
                                 name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                             return name;
                         });

// Pictures and other containers under a video's name are refused with FFmpeg's own text, whatever
// the name says: the demuxers that would read them are not allowed.
TEST(Containers, ContentOutsideTheAllowedDemuxersIsRefusedAsInvalidData) {
    const fs::path folder = fs::temp_directory_path() / ("orvi-containers-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const struct {
        const char* source;
        const char* folder;
        const char* name;
    } cases[] = {
        {"opaque.png", "images", "picture.mkv"},    {"picture.gif", "images", "picture.webm"},
        {"animated.webp", "images", "picture.avi"}, {"animated.apng", "images", "picture.ts"},
        {"picture.bmp", "images", "picture.ogv"},   {"orientation-1.jpg", "images", "picture.3gp"},
        {"picture.tiff", "images", "picture.m2ts"}, {"elementary-stream.mp4", "video", "raw.mkv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = folder / c.name;
        fs::copy_file(fixture(c.folder, c.source), file, fs::copy_options::overwrite_existing);
        std::string error = "(no error)";
        try {
            FfmpegVideoSource clip(file);
        } catch (const PlatformError& e) {
            error = e.what();
        }
        EXPECT_EQ(error, "Invalid data found when processing input");
    }
    fs::remove_all(folder);
}

// A desktop screen recording: VP9 in WebM, 30 frames per second, encoded in real time.
TEST(Containers, ScreenRecordingWebmHasAPictureForEachOfItsFrames) {
    FfmpegVideoSource clip(fixture("video", "screen-recording.webm"));
    EXPECT_NEAR(clip.duration(), 3.0, 0.001);
    EXPECT_EQ(clip.naturalSize(), (SizeF{320, 180}));
    for (int i = 0; i < 90; ++i) {
        ASSERT_NE(clip.picture({i, 30}), nullptr);
    }
    EXPECT_EQ(clip.decodedFrames(), 90);
}

}  // namespace
