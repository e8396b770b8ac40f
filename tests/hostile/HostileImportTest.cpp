// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/FileHelpers.h"
#include "tests/hostile/Corpus.h"
#include "tests/hostile/Rigs.h"
#include "tests/core/ScratchFolder.h"

namespace {

const std::string unreadableImage = "Unsupported or unreadable image.";
const std::string noVideoTrack = "This file has no readable video track.";
const std::string tooLong = "Video clips must be 30 seconds or shorter.";

// Import rate for the corpus: low, so that a damaged 30-second clip that still plays stays quick.
constexpr int32_t corpusFps = 2;

// Whatever a file holds, an import must end soon and hold no more than this much more memory at its peak.
constexpr int64_t memoryBound = int64_t{1} << 30;

bool isVideo(const std::filesystem::path& file) {
    std::string extension = file.extension().string().substr(1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return videoExtensions().contains(extension);
}

// A picture whose file may hold an animation, which then loads as timed pictures.
bool isAnimatable(const std::filesystem::path& file) {
    std::string extension = file.extension().string().substr(1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return animatedImageExtensions().contains(extension);
}

// Keeps an input that broke a rule beside the test executable, to become a fixture.
void keepForLater(const std::filesystem::path& file) {
    std::filesystem::path folder = ScratchFolder::defaultBase() / "hostile-failures";
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    std::filesystem::copy_file(file, folder / file.filename(),
                               std::filesystem::copy_options::overwrite_existing, ignored);
}

// What a successful load must look like, however odd its file: pictures of bounded size, sane timing.
void expectSaneFrames(const std::vector<GIFFrame>& frames, const std::filesystem::path& file) {
    ASSERT_FALSE(frames.empty());
    const bool video = isVideo(file);
    const bool animated = !video && isAnimatable(file) && frames.size() > 1;
    const int64_t box = video || animated ? 320 : 400;
    if (video) {
        EXPECT_LE(frames.size(), static_cast<size_t>(std::ceil(30.001 * corpusFps)));
    } else if (animated) {
        // No frame shows for less than 2/100 s.
        EXPECT_LE(frames.size(), static_cast<size_t>(30.001 / 0.02));
    } else {
        EXPECT_EQ(frames.size(), 1u);
    }
    std::set<Uuid> ids;
    for (const GIFFrame& frame : frames) {
        EXPECT_TRUE(ids.insert(frame.id).second);
        EXPECT_EQ(frame.url, file);
        EXPECT_TRUE(std::isfinite(frame.size.width) && frame.size.width > 0) << frame.size.width;
        EXPECT_TRUE(std::isfinite(frame.size.height) && frame.size.height > 0) << frame.size.height;
        EXPECT_TRUE(std::isfinite(frame.duration) && frame.duration > 0) << frame.duration;
        ASSERT_TRUE(frame.thumbnail);
        const Picture& picture = *frame.thumbnail;
        EXPECT_GE(picture.width, 1);
        EXPECT_GE(picture.height, 1);
        EXPECT_LE(std::max(picture.width, picture.height), box);
        EXPECT_EQ(picture.rgba.size(), static_cast<size_t>(picture.width * picture.height * 4));
    }
}

// Loads every file and checks that each ends promptly in a loaded document, one of the messages an
// import may give, or the decoder's own error; never a crash, a hang or any other exception.
std::map<std::string, Outcome> loadAll(const std::vector<HostileFile>& files) {
    auto real = std::make_shared<RealServices>();
    std::map<std::string, Outcome> outcomes;
    for (const HostileFile& file : files) {
        SCOPED_TRACE(file.how + " (" + file.path.filename().string() + ")");
        std::optional<Outcome> outcome = loadOutcome(real, file.path, corpusFps, "loading " + file.how);
        if (!outcome) {
            keepForLater(file.path);
            // The hung load still uses these services: start afresh.
            real = std::make_shared<RealServices>();
            continue;
        }
        switch (outcome->kind) {
            case Outcome::Kind::loaded:
                expectSaneFrames(outcome->frames, file.path);
                break;
            case Outcome::Kind::refused:
                if (isVideo(file.path)) {
                    EXPECT_TRUE(outcome->text == noVideoTrack || outcome->text == tooLong) << outcome->text;
                } else {
                    EXPECT_TRUE(outcome->text == unreadableImage ||
                                outcome->text.starts_with("This image is too large (") ||
                                (isAnimatable(file.path) && outcome->text == tooLong))
                        << outcome->text;
                }
                break;
            case Outcome::Kind::platformError:
                // An animation that opened may fail in a later frame, with its decoder's words.
                EXPECT_TRUE(isVideo(file.path) || isAnimatable(file.path))
                    << "an image decoder threw " << outcome->text;
                EXPECT_FALSE(outcome->text.empty());
                // FFmpeg's bare -1 would blame the user's rights for a damaged file.
                EXPECT_NE(outcome->text, "Operation not permitted");
                break;
            case Outcome::Kind::otherError:
                ADD_FAILURE() << outcome->text;
                break;
        }
        if (testing::Test::HasFailure()) {
            keepForLater(file.path);
        }
        outcomes[file.path.filename().string()] = std::move(*outcome);
    }
    return outcomes;
}

class HostileImport : public testing::Test {
protected:
    void TearDown() override {
        EXPECT_LT(peakResidentBytes() - peakBefore, memoryBound) << "peak memory grew by too much";
    }

    ScratchFolder folder;
    int64_t peakBefore = peakResidentBytes();
};

TEST_F(HostileImport, DamagedFixturesEndInAMessageOrLoadSanely) {
    std::vector<HostileFile> files = damagedFixtures(folder.path());
    for (auto& more : {randomFiles(folder.path()), misnamedFiles(folder.path())}) {
        files.insert(files.end(), more.begin(), more.end());
    }
    std::map<std::string, Outcome> outcomes = loadAll(files);

    for (const std::string& extension : acceptedExtensions()) {
        SCOPED_TRACE(extension);
        const Outcome& empty = outcomes.at("zero-bytes." + extension);
        if (isVideo("x." + extension)) {
            EXPECT_EQ(empty.kind, Outcome::Kind::platformError);
        } else {
            EXPECT_EQ(empty.text, unreadableImage);
        }
    }
    // The kind goes by the extension alone: a clip named like a picture is an unreadable picture, and a
    // picture named like a clip is the demuxer's to refuse.
    EXPECT_EQ(outcomes.at("clip-2s-as.png").text, unreadableImage);
    EXPECT_EQ(outcomes.at("bframes-as.heic").text, unreadableImage);
    EXPECT_EQ(outcomes.at("opaque-as.mp4").kind, Outcome::Kind::platformError);
    EXPECT_EQ(outcomes.at("orientation-6-as.mov").kind, Outcome::Kind::platformError);
}

TEST_F(HostileImport, DeclaredHugeSizesAreRefusedBeforeAnythingIsAllocated) {
    std::map<std::string, Outcome> outcomes = loadAll(hugeDeclaredImages(folder.path()));
    // Formats decoded whole say why; sizes no decoder takes, or headers that say nothing, are unreadable.
    // A JPEG is decoded at a reduced scale whatever its size: this one's missing data refuses it.
    const std::string tooLarge = "This image is too large (60000 × 60000 pixels).";
    const std::vector<std::pair<std::string, std::string>> expected{
        {"declares-60000x60000.png", tooLarge},
        {"declares-60000x60000-rgba.png", tooLarge},
        {"declares-60000x60000.tiff", tooLarge},
        {"declares-60000x60000.heic", tooLarge},
        {"declares-100000x1.png", "This image is too large (100000 × 1 pixels)."},
        {"declares-1x-100000.bmp", "This image is too large (1 × 100000 pixels)."},
        {"declares-60000x60000.jpg", unreadableImage},
        {"declares-2147483647x2147483647.png", unreadableImage},
        {"declares-60000x60000.bmp", unreadableImage},
        {"declares-2147483647x2147483647.bmp", unreadableImage},
        {"declares-4294967295x4294967295.heic", unreadableImage},
        {"declares-0x0.png", unreadableImage},
        {"declares-0x0.jpg", unreadableImage},
        {"declares-0x0.tiff", unreadableImage},
        {"declares-0x0.heic", unreadableImage},
    };
    for (const auto& [name, text] : expected) {
        SCOPED_TRACE(name);
        EXPECT_EQ(outcomes.at(name).text, text);
    }
    // A long thin picture either fits the decoder's limits whole or is refused; it never turns into a
    // picture of another size.
    for (const auto& [name, outcome] : outcomes) {
        if (outcome.kind == Outcome::Kind::loaded && name == "declares-1x100000.png") {
            EXPECT_EQ(outcome.frames.at(0).size, (SizeF{1, 100000}));
        }
    }
}

TEST_F(HostileImport, ACorruptExifBlockNeverCostsThePicture) {
    std::vector<HostileFile> files = corruptExifImages(folder.path());
    ASSERT_FALSE(files.empty());
    std::map<std::string, Outcome> outcomes = loadAll(files);
    for (const auto& [name, outcome] : outcomes) {
        SCOPED_TRACE(name);
        // The pixels are whole, so the picture is read; only the orientation may be lost.
        ASSERT_EQ(outcome.kind, Outcome::Kind::loaded) << outcome.text;
        const SizeF size = outcome.frames.at(0).size;
        EXPECT_TRUE(size == (SizeF{24, 40}) || size == (SizeF{40, 24}));
    }
}

TEST_F(HostileImport, AnimationAndContainerHeadersThatLieEndInAMessageOrTheDecodersError) {
    std::vector<HostileFile> files = lyingPicturesAndContainers(folder.path());
    std::map<std::string, Outcome> outcomes = loadAll(files);
    ASSERT_EQ(outcomes.size(), files.size());
    // Every container and animated format tells its lies.
    for (const char* extension :
         {".gif", ".webp", ".apng", ".png", ".mkv", ".webm", ".avi", ".ts", ".mts", ".m2ts", ".ogv"}) {
        EXPECT_GE(std::count_if(files.begin(), files.end(),
                                [&](const HostileFile& file) { return file.path.extension() == extension; }),
                  3)
            << extension;
    }
    // Lengths of hours or years, however they are told, are refused before any picture is decoded.
    for (const char* name : {"ten-thousand-frames.gif", "fast-delays-655s.gif", "animated-durations-4h.webp",
                             "animated-delays-65535s.apng", "animated-apng-delays-65535s.png",
                             "clip-2s-years.mkv", "av1-years.mkv", "clip-2s-years.webm", "vp8-years.webm",
                             "clip-2s-granule-years.ogv", "clip-2s-rate-1-1000000.ogv"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(outcomes.at(name).text, tooLong);
    }
    // A video track without pictures of any size is no video track.
    for (const char* name :
         {"clip-2s-stream-nowhere.ts", "clip-2s-stream-nowhere.mts", "clip-2s-stream-nowhere.m2ts"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(outcomes.at(name).text, noVideoTrack);
    }
    // Canvases past the pixel cap are never allocated: the file is refused as a picture.
    for (const char* name : {"fast-screen-65535x65535.gif", "animated-canvas-16777216.webp",
                             "animated-frame-16777216.webp", "animated-declares-60000x60000.apng"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(outcomes.at(name).kind, Outcome::Kind::loaded);
    }
}

TEST_F(HostileImport, ClipHeadersThatLieEndInAMessageOrTheDecodersError) {
    std::vector<HostileFile> files = patchedClips(folder.path());
    std::map<std::string, Outcome> outcomes = loadAll(files);
    ASSERT_EQ(outcomes.size(), files.size());
    // Years of samples inside a movie of years: refused for its length before any picture is decoded.
    for (const HostileFile& file : files) {
        if (file.how.find("every duration") != std::string::npos) {
            SCOPED_TRACE(file.how);
            EXPECT_EQ(outcomes.at(file.path.filename().string()).text, tooLong);
        }
    }
}

TEST_F(HostileImport, AClipDeclaringHugePicturesIsRefusedBeforeDecoding) {
    // 3 KB declaring 16384 × 8180 pictures (134 million pixels, twice what a still image may have).
    // An ordinary size made the same way still loads.
    const std::filesystem::path huge = writeBytes(folder / "huge.mp4", clipDeclaringMacroblocks(1024, 512));
    const std::filesystem::path plain = writeBytes(folder / "plain.mp4", clipDeclaringMacroblocks(4, 3));
    auto real = std::make_shared<RealServices>();
    std::optional<Outcome> outcome = loadOutcome(real, huge, corpusFps, "loading a clip of huge pictures");
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, Outcome::Kind::platformError) << outcome->frames.size() << " frames";
    outcome = loadOutcome(real, plain, corpusFps, "loading the clip with its own size");
    ASSERT_TRUE(outcome);
    ASSERT_EQ(outcome->kind, Outcome::Kind::loaded) << outcome->text;
    EXPECT_EQ(outcome->frames.front().size, (SizeF{64, 36}));
}

TEST_F(HostileImport, UnusualFileNamesAreOnlyNames) {
    const std::string longStem(251, 'n');  // with ".png", exactly the longest name a folder holds
    const std::vector<std::pair<std::string, std::string>> names{
        {"Ünïcödé 画像 ✓.png", "images/opaque.png"}, {longStem + ".png", "images/opaque.png"},
        {longStem + ".mp4", "video/clip-0.01s.mp4"}, {"two\nlines.jpg", "images/orientation-6.jpg"},
        {"new\nline ☃.mp4", "video/clip-0.01s.mp4"}, {"file:clip.mp4", "video/clip-0.01s.mp4"},
        {"concat:clip.mov", "video/clip-0.01s.mov"}, {"%s%n%x.m4v", "video/clip-0.01s.m4v"},
        {"-rf.heic", "images/picture.heic"},         {" .tiff", "images/picture.tiff"},
        {"PICTURE.BMP", "images/picture.bmp"},
    };
    auto real = std::make_shared<RealServices>();
    for (const auto& [name, fixture] : names) {
        SCOPED_TRACE(name);
        std::filesystem::path file = writeBytes(folder / name, readBytes(fixturesFolder() / fixture));
        std::optional<Outcome> outcome = loadOutcome(real, file, 10, "loading " + name);
        ASSERT_TRUE(outcome);
        ASSERT_EQ(outcome->kind, Outcome::Kind::loaded) << outcome->text;
        EXPECT_EQ(outcome->frames.front().url, file);
    }
}

TEST_F(HostileImport, AnImportFullOfHostileFilesStillAddsTheGoodOnes) {
    std::vector<HostileFile> hostile = hugeDeclaredImages(folder.path());
    for (auto& more :
         {randomFiles(folder.path()), misnamedFiles(folder.path()), patchedClips(folder.path())}) {
        hostile.insert(hostile.end(), more.begin(), more.end());
    }
    const std::filesystem::path first = fixturesFolder() / "images/opaque.png";
    const std::filesystem::path last = fixturesFolder() / "video/clip-2s.mp4";
    std::vector<std::filesystem::path> files{first};
    for (const HostileFile& file : hostile) {
        files.push_back(file.path);
    }
    files.push_back(last);

    auto rig = RealEditor::make();
    rig->editor.setFps(10);
    rig->editor.importFiles(files);
    ASSERT_TRUE(settle(rig, "the import"));

    const std::vector<GIFFrame>& frames = rig->editor.frames();
    ASSERT_GE(frames.size(), 21u);
    EXPECT_EQ(frames.front().url, first);
    EXPECT_EQ(frames.back().url, last);
    // The clip's 20 frames come last, in order.
    for (size_t i = 0; i < 20; ++i) {
        EXPECT_EQ(frames[frames.size() - 20 + i].time, (MediaTime{static_cast<int64_t>(i), 10}));
    }
    // Every file either added frames or has its line in the report, in the order given.
    std::set<std::filesystem::path> added;
    for (const GIFFrame& frame : frames) {
        added.insert(frame.url);
    }
    ASSERT_TRUE(rig->workbench.sheet());
    EXPECT_EQ(rig->workbench.sheet()->title, "Some files couldn’t be opened");
    const std::string& detail = rig->workbench.sheet()->detail;
    size_t at = 0;
    for (const HostileFile& file : hostile) {
        if (added.contains(file.path)) {
            continue;
        }
        std::string line = file.path.filename().string() + ": ";
        size_t found = detail.find(line, at);
        ASSERT_NE(found, std::string::npos) << "no line for " << file.how;
        at = found + line.size();
    }
    EXPECT_FALSE(rig->workbench.busy());
    EXPECT_EQ(rig->editor.options().width, 40);  // the first frame sizes the canvas
}

}  // namespace
