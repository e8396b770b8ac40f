// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/app/cli/CliRun.h"
#include "tests/core/ScratchFolder.h"
#include "tests/support/GifDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace {

// Each char becomes an unsigned byte, so values above 127 survive as the decoder needs them. The
// vector owns its bytes and lives to the end of the full expression when passed straight to
// decodeGif.
std::vector<uint8_t> bytesOf(const std::filesystem::path& file) {
    const std::string text = contents(file);
    return {text.begin(), text.end()};
}

// "About 2 KB (2099 bytes)\n": the inspector's text, then the bytes. By hand: std::regex trips the
// sanitizer builds' warnings.
bool isEstimateLine(const std::string& line) {
    const std::string about = "About ";
    const size_t open = line.find(" (");
    if (!line.starts_with(about) || open == std::string::npos || !line.ends_with(" bytes)\n")) {
        return false;
    }
    // Cuts out what stands between " (" and " bytes)\n". In the example `open` is 10 and the line
    // has 24 characters, so 24 - 10 - 2 - 8 = 4 characters from index 12 give "2099". The length
    // cannot wrap below zero, because the ending checked above holds no "(" and so starts after
    // it.
    const std::string bytes = line.substr(open + 2, line.size() - open - 2 - std::string(" bytes)\n").size());
    // `open` past the prefix means there is some text for the rounded size: "About (5 bytes)\n"
    // has `open` at 5 and fails.
    return open > about.size() && !bytes.empty() &&
           bytes.find_first_not_of("0123456789") == std::string::npos;
}

// "import 0.123 s\nestimate 0.045 s\n": each phase with its seconds to the millisecond.
bool isTimings(const std::string& text, const std::vector<std::string>& phases) {
    // `at` is where the next phase must start. It moves only past text that has matched, so it
    // never passes the end of `text`, where compare() would throw.
    size_t at = 0;
    for (const std::string& phase : phases) {
        const std::string start = phase + " ";
        if (text.compare(at, start.size(), start) != 0) {
            return false;
        }
        at += start.size();
        const size_t point = text.find('.', at);
        const size_t end = text.find(" s\n", at);
        // In "import 0.123 s\n" `at` is 7, `point` 8 and `end` 12. An end exactly four past the
        // point means three decimals, and a point at `at` would mean no digit before it.
        if (point == std::string::npos || end == std::string::npos || point == at || end != point + 4) {
            return false;
        }
        // Joins the digits on both sides of the point, "0" and "123", so one search finds any
        // other character.
        const std::string digits = text.substr(at, point - at) + text.substr(point + 1, 3);
        if (digits.find_first_not_of("0123456789") != std::string::npos) {
            return false;
        }
        at = end + 3;
    }
    // Text left over fails too, so the phases must be exactly those given, in that order.
    return at == text.size();
}

// Has no line end, so that each test can put it between the heading and whatever follows.
const std::string tooLong =
    "clip-30.01s.mp4: Video clips must be 30 seconds or shorter. Hint: use --start and --length to take a "
    "part.";

TEST(CliProgram, WritesAnimationGifInTheCurrentFolderAndPrintsOnlyItsPath) {
    ScratchFolder folder;
    const CliResult run = runCli({fixture("images/opaque.png"), fixture("video/clip-2s.mp4")}, folder.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, (folder / "Animation.gif").string() + "\n");
    EXPECT_EQ(run.err, "");
    // Comparing the whole listing also catches a temporary file left behind. It is an ASSERT
    // because the decoding below needs the file.
    ASSERT_EQ(folder.names(), std::vector<std::string>{"Animation.gif"});

    const DecodedGif gif = decodeGif(bytesOf(folder / "Animation.gif"));
    EXPECT_EQ(gif.images.size(), 31u);  // the image, then 2 s of video at 15 fps
    EXPECT_EQ(gif.width, 40);
    EXPECT_EQ(gif.height, 24);
    EXPECT_EQ(gif.loopCount, 0);  // a new editor loops forever
}

TEST(CliProgram, NeverReplacesAFileAndPrintsTheNameItUsed) {
    ScratchFolder folder;
    // With the plain name and number 2 both taken, the first free name is number 3. The contents
    // are read back below to show that neither file was touched.
    folder.write("Animation.gif", "keep me");
    folder.write("Animation 2.gif", "and me");
    const CliResult run = runCli({fixture("images/opaque.png")}, folder.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, (folder / "Animation 3.gif").string() + "\n");
    EXPECT_EQ(contents(folder / "Animation.gif"), "keep me");
    EXPECT_EQ(contents(folder / "Animation 2.gif"), "and me");

    // The same for a name of one's own, and a folder gets the suggested name inside it.
    std::filesystem::create_directory(folder / "out");
    // The number goes before the last extension only, so "clip.final.gif" becomes "clip.final
    // 2.gif" and the first dot stays part of the name.
    folder.write("out/clip.final.gif", "taken");
    const CliResult named = runCli({"-o", "out/clip.final.gif", fixture("images/opaque.png")}, folder.path());
    EXPECT_EQ(named.out, (folder / "out/clip.final 2.gif").string() + "\n");
    const CliResult inFolder = runCli({"--output=out", fixture("images/opaque.png")}, folder.path());
    EXPECT_EQ(inFolder.out, (folder / "out/Animation.gif").string() + "\n");
    // A name without an extension gets .gif.
    const CliResult bare = runCli({"-o", "out/bare", fixture("images/opaque.png")}, folder.path());
    EXPECT_EQ(bare.out, (folder / "out/bare.gif").string() + "\n");
}

TEST(CliProgram, FilesThatFailAreReportedAndTheRestIsWritten) {
    ScratchFolder folder;
    const CliResult run =
        runCli({fixture("images/opaque.png"), fixture("video/clip-30.01s.mp4"), fixture("images/alpha.png")},
               folder.path());
    // Status 3 means a GIF was written but some input was left out, unlike 0 for all of them and 1
    // for no GIF.
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.err, "Some files couldn’t be opened\n" + tooLong + "\n");
    EXPECT_EQ(run.out, (folder / "Animation.gif").string() + "\n");
    EXPECT_EQ(decodeGif(bytesOf(folder / "Animation.gif")).images.size(), 2u);
}

// A part of every clip: the long clip gives its frames from the start, a clip that ends before the
// start is reported without the hint.
TEST(CliProgram, StartAndLengthTakeAPartOfEveryClip) {
    ScratchFolder folder;
    // From 5.5 s, 2 s at 10 fps make 20 frames, all from the long clip. The other ends at 2 s,
    // before the start, and adds none. The long clip passes the 30 second limit because only the
    // part taken counts.
    const CliResult run = runCli({"--fps", "10", "--start", "0:05.5", "--length", "2",
                                  fixture("video/clip-30.01s.mp4"), fixture("video/clip-2s.mp4")},
                                 folder.path());
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.err, "Some files couldn’t be opened\nclip-2s.mp4: This clip ends before the start time.\n");
    EXPECT_EQ(decodeGif(bytesOf(folder / "Animation.gif")).images.size(), 20u);

    // The end lies past the clip's own end and is cut back to it, which is no error: the status
    // stays 0.
    const CliResult ending = runCli(
        {"--fps", "10", "--start", "29", "--end", "0:31", "-o", "end.gif", fixture("video/clip-30.01s.mp4")},
        folder.path());
    EXPECT_EQ(ending.status, 0) << ending.err;
    // 29 s to the clip's end at 30.01 s: ten frames and a short last one.
    EXPECT_EQ(decodeGif(bytesOf(folder / "end.gif")).images.size(), 11u);
}

TEST(CliProgram, AClipDamagedPartWayIsReportedAndTheRestIsWritten) {
    // The clip imports without previews, fails its export, and the run is made again with them: the
    // clip's import fails then, as in the window.
    ScratchFolder folder;
    const CliResult run =
        runCli({fixture("images/opaque.png"), fixture("video/truncated-frames.mp4")}, folder.path());
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(
        run.err,
        "Some files couldn’t be opened\ntruncated-frames.mp4: Invalid data found when processing input\n");
    EXPECT_EQ(run.out, (folder / "Animation.gif").string() + "\n");
    // The first attempt leaves nothing behind. A leftover would show here, or push the second
    // attempt to "Animation 2.gif".
    EXPECT_EQ(folder.names(), std::vector<std::string>{"Animation.gif"});
    EXPECT_EQ(decodeGif(bytesOf(folder / "Animation.gif")).images.size(), 1u);
}

TEST(CliProgram, NothingWrittenEndsWithTheErrorWordForWord) {
    ScratchFolder folder;
    const CliResult none = runCli({fixture("video/clip-30.01s.mp4"), "missing.png"}, folder.path());
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, "");
    // The reason after "missing.png: " is left open and only the text around it is compared.
    // Failures are listed in the order of the arguments.
    EXPECT_TRUE(none.err.starts_with("Some files couldn’t be opened\n" + tooLong + "\nmissing.png: "))
        << none.err;
    EXPECT_TRUE(none.err.ends_with("\nAdd a frame before exporting.\n")) << none.err;

    // A folder that does not exist: the system's own reason, and no file anywhere.
    const CliResult nowhere = runCli({"-o", "absent/x.gif", fixture("images/opaque.png")}, folder.path());
    EXPECT_EQ(nowhere.status, 1);
    EXPECT_EQ(nowhere.out, "");
    EXPECT_FALSE(nowhere.err.empty());
    EXPECT_TRUE(folder.names().empty());
}

TEST(CliProgram, UsageErrorsExitTwoAndTouchNothing) {
    ScratchFolder folder;
    // In turn: no files at all, a frame rate that is not accepted, an unknown option, and an
    // option at the end with its value missing.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--fps", "12", fixture("images/opaque.png")},
        {"--nope", fixture("images/opaque.png")},
        {fixture("images/opaque.png"), "--width"},
    };
    for (const auto& args : cases) {
        const CliResult run = runCli(args, folder.path());
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(run.err.starts_with("orvigif-cli: ")) << run.err;
        EXPECT_TRUE(run.err.ends_with(" (see 'orvigif-cli --help')\n")) << run.err;
    }
    EXPECT_TRUE(folder.names().empty());
}

TEST(CliProgram, HelpAndVersion) {
    ScratchFolder folder;
    const CliResult help = runCli({"--help"}, folder.path());
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: orvigif-cli [OPTIONS] FILE...\n"));
    // The file named here does not exist, and the status is still 0: --version answers without
    // opening its inputs.
    const CliResult version = runCli({"--version", "ignored.png"}, folder.path());
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("orvigif-cli ") + ORVI_VERSION + "\n");
    EXPECT_TRUE(folder.names().empty());
}

TEST(CliProgram, EstimatePrintsTheSizeAndWritesNothing) {
    ScratchFolder folder;
    const CliResult run =
        runCli({"--estimate", fixture("images/opaque.png"), fixture("video/clip-2s.mp4")}, folder.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(isEstimateLine(run.out)) << run.out;
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(folder.names().empty());

    // --timings adds how long each phase took and what the import kept for the estimate, and only that.
    const CliResult timed = runCli({"--estimate", "--timings", fixture("video/clip-2s.mp4")}, folder.path());
    EXPECT_EQ(timed.status, 0) << timed.err;
    EXPECT_TRUE(isEstimateLine(timed.out)) << timed.out;
    std::string phases = timed.err;
    // The search includes the line break before "kept", so it matches only at the start of a line.
    // If that line is missing, the next search starts at npos and gives npos too, so the one
    // ASSERT covers both.
    const size_t kept = phases.find("\nkept ");
    const size_t keptEnd = phases.find(" MB\n", kept);
    ASSERT_NE(keptEnd, std::string::npos) << timed.err;
    // Removes the "kept" line with its own line break but keeps the one before it, which ends the
    // "import" line. What remains holds only phases, as isTimings needs.
    phases.erase(kept + 1, keptEnd + 4 - kept - 1);
    EXPECT_TRUE(isTimings(phases, {"import", "estimate"})) << timed.err;

    // With the only clip refused there is nothing to estimate, so this ends like an export without
    // frames, with status 1 and nothing on stdout.
    const CliResult empty = runCli({"--estimate", fixture("video/clip-30.01s.mp4")}, folder.path());
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(empty.out, "");
    EXPECT_EQ(empty.err, "Some files couldn’t be opened\n" + tooLong + "\nAdd a frame before exporting.\n");
    EXPECT_TRUE(folder.names().empty());
}

TEST(CliProgram, MaxSizeFitsPrintsTheSettingsAndWritesUnderTheLimit) {
    ScratchFolder folder;
    const CliResult plain = runCli({"--width", "640", fixture("video/clip-2s.mp4")}, folder.path());
    ASSERT_EQ(plain.status, 0) << plain.err;
    const auto full = static_cast<int64_t>(std::filesystem::file_size(folder / "Animation.gif"));
    // The limit is half of what the same clip and width really gave, so the fit has to change
    // something, and the test does not hang on an exact encoded size.
    const int64_t limit = full / 2;

    const CliResult run = runCli({"--width", "640", "--max-size", std::to_string(limit), "-o", "fit.gif",
                                  fixture("video/clip-2s.mp4")},
                                 folder.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // Stdout holds two lines here, the settings chosen and then the path, and they are checked
    // apart.
    const size_t lineEnd = run.out.find('\n');
    ASSERT_NE(lineEnd, std::string::npos);
    const std::string settings = run.out.substr(0, lineEnd);
    EXPECT_TRUE(settings.starts_with("Fitted under ")) << settings;
    EXPECT_NE(settings.find(", dithering off, smaller file on, "), std::string::npos) << settings;
    EXPECT_NE(settings.find("; about "), std::string::npos) << settings;
    EXPECT_EQ(run.out.substr(lineEnd + 1), (folder / "fit.gif").string() + "\n");
    // Measures the file itself, since the settings line gives only an estimate.
    EXPECT_LE(static_cast<int64_t>(std::filesystem::file_size(folder / "fit.gif")), limit);

    // --timings adds the fit's time and how many estimates it made.
    const CliResult timed = runCli({"--width", "640", "--max-size", std::to_string(limit), "--timings", "-o",
                                    "timed.gif", fixture("video/clip-2s.mp4")},
                                   folder.path());
    EXPECT_EQ(timed.status, 0) << timed.err;
    std::string phases = timed.err;
    for (const std::string line : {"\nkept ", "\nestimates "}) {
        const size_t start = phases.find(line);
        const size_t end = phases.find('\n', start + 1);
        ASSERT_NE(end, std::string::npos) << timed.err;
        if (line == "\nestimates ") {
            // The number lies between the label and the line end. After "import 0.123 s",
            // "\nestimates 5\n" has `start` 14 and `end` 26, and the label is 11 long, so one
            // character is read from index 25.
            const int estimates = std::stoi(phases.substr(start + line.size(), end - start - line.size()));
            EXPECT_GE(estimates, 2) << timed.err;  // the smaller file and a width at least
            EXPECT_LE(estimates, 8) << timed.err;
        }
        phases.erase(start + 1, end - start);
    }
    EXPECT_TRUE(isTimings(phases, {"import", "fit", "export"})) << timed.err;
}

TEST(CliProgram, MaxSizeThatCannotBeMetExitsOneAndWritesNothing) {
    ScratchFolder folder;
    const CliResult run = runCli({"--max-size", "1KB", fixture("video/clip-2s.mp4")}, folder.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.starts_with("Can’t fit under 1 KB: the smallest settings give about ")) << run.err;
    EXPECT_TRUE(run.err.ends_with(".\n")) << run.err;
    // A single line break shows that the message stands alone, with no heading or second error.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
    EXPECT_TRUE(folder.names().empty());

    // A size that cannot be read is a usage error with status 2, while a readable size that cannot
    // be met gives 1.
    const CliResult bad = runCli({"--max-size", "lots", fixture("video/clip-2s.mp4")}, folder.path());
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err,
              "orvigif-cli: option '--max-size' needs a size such as 10MB, 500KB or 2.5MB, not 'lots' (see "
              "'orvigif-cli --help')\n");
    EXPECT_TRUE(folder.names().empty());
}

}  // namespace
