// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/CliArguments.h"

#include "app/cli/ProgressLine.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace {

using Args = std::vector<std::string>;

// Pins down the command line's contract: which options parse to which values, the exact text of
// refusals, and the helpers for sizes, clip times and the progress line. parseArguments returns a
// variant that holds CliArguments or a UsageError, and parsedOrFail unwraps it for tests that
// expect success. On an error it records a non-fatal failure with the message and returns a
// default CliArguments, so the caller's remaining checks still run. Tests of refusals call
// parseArguments directly and read the UsageError.
CliArguments parsedOrFail(const Args& args) {
    auto parsed = parseArguments(args);
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        ADD_FAILURE() << error->message;
        return {};
    }
    return std::get<CliArguments>(parsed);
}

TEST(CliArguments, WithoutOptionsEverythingStaysAsInANewEditor) {
    const CliArguments a = parsedOrFail({"b.png", "a.mp4"});
    EXPECT_EQ(a.inputs, (std::vector<std::filesystem::path>{"b.png", "a.mp4"}));
    EXPECT_EQ(a.output, "Animation.gif");
    EXPECT_FALSE(a.fps || a.sizing || a.width || a.height || a.ratio || a.fit || a.scale || a.align ||
                 a.duration || a.speed || a.loop || a.repeats || a.quality || a.background || a.preset ||
                 a.lossy);
    EXPECT_FALSE(a.dither || a.smaller || a.estimate || a.quiet || a.help || a.version);
}

TEST(CliArguments, ReadsEveryOptionInEitherForm) {
    // Mixes separate values (--size largest) with joined ones (--fps=20) and puts x.png between
    // options, so inputs need not come last. A bare -- ends the options, which makes -y.png a file
    // despite its dash.
    const CliArguments a = parsedOrFail(
        {"-o",         "out.gif",        "--fps=20",  "x.png",        "--size",  "largest",  "--width",
         "320",        "--height=180.5", "--fit",     "stretch",      "--scale", "90",       "--align",
         "bottom",     "--duration",     "0.5",       "--speed",      "1.5",     "--loop",   "5",
         "--quality",  "compact",        "--dither",  "--background", "#33669a", "--preset", "best",
         "--estimate", "--quiet",        "--smaller", "--lossy",      "35",      "--",       "-y.png"});
    EXPECT_EQ(a.inputs, (std::vector<std::filesystem::path>{"x.png", "-y.png"}));
    EXPECT_EQ(a.output, "out.gif");
    EXPECT_EQ(a.fps, 20);
    EXPECT_EQ(a.sizing, CanvasSizing::largest);
    EXPECT_EQ(a.width, 320);
    EXPECT_EQ(a.height, 180.5);
    EXPECT_EQ(a.fit, GIFFit::stretch);
    EXPECT_EQ(a.scale, 90);
    // The stored name differs from the typed word: bottom becomes Bottom here, and best becomes
    // Best Quality below.
    EXPECT_EQ(a.align, "Bottom");
    EXPECT_EQ(a.duration, 0.5);
    EXPECT_EQ(a.speed, 1.5);
    EXPECT_EQ(a.loop, GIFLoop::count);
    EXPECT_EQ(a.repeats, 5);
    EXPECT_EQ(a.quality, GIFQuality::compact);
    EXPECT_TRUE(a.dither);
    EXPECT_TRUE(a.smaller);
    EXPECT_EQ(a.lossy, 35);
    EXPECT_EQ(a.background, (RGB{0x33, 0x66, 0x9a}));
    EXPECT_EQ(a.preset, "Best Quality");
    EXPECT_TRUE(a.estimate);
    EXPECT_TRUE(a.quiet);

    EXPECT_EQ(parsedOrFail({"-oshort.gif", "a.png"}).output, "short.gif");
    // 9 / 16 is exactly 0.5625 in binary, so comparing for equality holds.
    EXPECT_EQ(parsedOrFail({"--ratio", "9:16", "a.png"}).ratio, 0.5625);
    EXPECT_EQ(parsedOrFail({"--loop", "once", "a.png"}).loop, GIFLoop::none);
    // The last --loop wins and clears the count left by the earlier one; a stale 3 would otherwise
    // contradict infinite.
    EXPECT_EQ(parsedOrFail({"--loop", "3", "--loop", "infinite", "a.png"}).repeats, std::nullopt);
    EXPECT_EQ(parsedOrFail({"--preset", "chat", "a.png"}).preset, "Chat");
    EXPECT_EQ(parsedOrFail({"--align", "centre", "a.png"}).align, "Centre");
    EXPECT_TRUE(parsedOrFail({"--help"}).help);  // no files needed
    EXPECT_TRUE(parsedOrFail({"--version"}).version);
}

TEST(CliArguments, RefusesWhatCannotBeRun) {
    struct Case {
        Args args;
        std::string message;
    };
    // Each message is the middle part only; the loop adds the program name and the help hint. The
    // wording is compared in full, so a message changed in the parser has to change here too. -o
    // is reported under its long name, and Chat fails because preset names are matched in lower
    // case.
    const std::vector<Case> cases = {
        {{}, "no input files"},
        {{"--quiet"}, "no input files"},
        {{"--frobnicate", "a.png"}, "unknown option '--frobnicate'"},
        {{"a.png", "--fps"}, "option '--fps' needs a value"},
        {{"--fps", "12", "a.png"}, "option '--fps' needs 10, 15, 20 or 25, not '12'"},
        {{"--size", "manual", "a.png"}, "option '--size' needs first, largest or smallest, not 'manual'"},
        {{"--width", "wide", "a.png"}, "option '--width' needs a number, not 'wide'"},
        {{"--speed", "inf", "a.png"}, "option '--speed' needs a number, not 'inf'"},
        {{"--scale", "1,5", "a.png"}, "option '--scale' needs a number, not '1,5'"},
        {{"--ratio", "16:0", "a.png"}, "option '--ratio' needs W:H with two positive numbers, not '16:0'"},
        {{"--ratio", "16/9", "a.png"}, "option '--ratio' needs W:H with two positive numbers, not '16/9'"},
        {{"--loop", "forever", "a.png"},
         "option '--loop' needs infinite, once or a number of additional repeats, not 'forever'"},
        {{"--background", "12345", "a.png"}, "option '--background' needs a colour as RRGGBB, not '12345'"},
        {{"--background", "12345g", "a.png"}, "option '--background' needs a colour as RRGGBB, not '12345g'"},
        {{"--preset", "Chat", "a.png"}, "option '--preset' needs chat, email, web or best, not 'Chat'"},
        {{"--dither=yes", "a.png"}, "option '--dither' takes no value"},
        {{"--lossy", "101", "a.png"}, "option '--lossy' needs a whole number from 0 to 100, not '101'"},
        {{"--lossy", "2.5", "a.png"}, "option '--lossy' needs a whole number from 0 to 100, not '2.5'"},
        {{"-o", "", "a.png"}, "option '--output' needs a file name, not ''"},
        {{"--max-size", "10XB", "a.png"},
         "option '--max-size' needs a size such as 10MB, 500KB or 2.5MB, not '10XB'"},
        {{"--ratio", "1:1", "--width", "2", "--height", "3", "a.png"},
         "'--ratio' cannot be combined with both '--width' and '--height'"},
    };
    for (const Case& c : cases) {
        auto parsed = parseArguments(c.args);
        const auto* error = std::get_if<UsageError>(&parsed);
        // A fatal check, because the next line dereferences error; an argument list that parses by
        // mistake ends the test here, and later cases do not run.
        ASSERT_NE(error, nullptr) << c.message;
        EXPECT_EQ(error->message, "orvigif-cli: " + c.message + " (see 'orvigif-cli --help')");
    }
}

TEST(CliArguments, MaxSizeTakesDecimalUnits) {
    struct Case {
        std::string text;
        std::optional<int64_t> bytes;
    };
    // Units count in steps of 1000, in either case: 2.5MB is 2.5 × 1,000,000 = 2,500,000. 0.0015KB
    // is 1.5 bytes and rounds to 2, while 0.0001 rounds to no byte at all and is refused like 0MB.
    const std::vector<Case> cases = {
        {"10MB", 10'000'000},     {"10M", 10'000'000},     {"10mb", 10'000'000},    {"500KB", 500'000},
        {"500k", 500'000},        {"2.5MB", 2'500'000},    {"1GB", 1'000'000'000},  {"1200", 1200},
        {"1200B", 1200},          {"0.0015KB", 2},  // rounded to whole bytes
        {"", std::nullopt},       {"MB", std::nullopt},    {"0MB", std::nullopt},   {"-5MB", std::nullopt},
        {"0.0001", std::nullopt},  // below one byte
        {"10MiB", std::nullopt},   // binary units are not decimal ones
        {"10 MB", std::nullopt},  {"1,5MB", std::nullopt}, {"infMB", std::nullopt}, {"5TB", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(byteSize(c.text), c.bytes) << c.text;
    }
    EXPECT_EQ(parsedOrFail({"--max-size", "8MB", "a.png"}).maxSize, 8'000'000);
    EXPECT_EQ(parsedOrFail({"--max-size=25M", "a.png"}).maxSize, 25'000'000);
    EXPECT_FALSE(parsedOrFail({"a.png"}).maxSize);
}

TEST(CliArguments, ClipTimesAreSecondsOrMinutesAndSecondsToTheMillisecond) {
    // The expected numbers are milliseconds: 1:05.250 is 60 + 5.25 seconds, 65250. Minutes may
    // pass 59, so 125:59.999 is 7500 + 59.999 seconds, 7559999.
    const std::pair<const char*, int64_t> good[] = {
        {"0", 0},        {"12", 12000},       {"12.5", 12500}, {"12.345", 12345},
        {"1:05", 65000}, {"1:05.250", 65250}, {"0:00.001", 1}, {"125:59.999", 7559999},
    };
    for (const auto& [text, millis] : good) {
        EXPECT_EQ(clipTime(text), (MediaTime{millis, 1000})) << text;
    }
    // After a colon the seconds need two digits below 60, so 1:5 and 1:60 fail; a fraction has one
    // to three digits, and hours are not accepted.
    for (const char* bad :
         {"", "-1", "1.2345", "1:5", "1:60", "1:05.", ":05", "1::05", "1:05:00", "1e3", "abc", "1:0x"}) {
        EXPECT_FALSE(clipTime(bad)) << bad;
    }
}

TEST(CliArguments, APartOfEveryClip) {
    // std::get throws when the parse was refused, which fails the test. 1:02.5 is 62.5 seconds,
    // stored as 62500 over 1000, while length stays a plain number of seconds.
    auto parsed = std::get<CliArguments>(parseArguments({"--start", "1:02.5", "--length=4.5", "a.webm"}));
    EXPECT_EQ(parsed.start, (MediaTime{62500, 1000}));
    EXPECT_EQ(parsed.length, 4.5);
    parsed = std::get<CliArguments>(parseArguments({"--end", "10", "a.webm"}));
    EXPECT_EQ(parsed.end, (MediaTime{10000, 1000}));
    // Lengths of 0 and 31 fall outside the allowed range, and an end equal to the start is refused
    // because the part would be empty.
    const std::pair<std::vector<std::string>, std::string> refused[] = {
        {{"--length", "31", "a.mkv"}, "option '--length' needs seconds above 0, at most 30, not '31'"},
        {{"--length", "0", "a.mkv"}, "option '--length' needs seconds above 0, at most 30, not '0'"},
        {{"--start", "x", "a.mkv"}, "option '--start' needs a time as seconds or m:ss(.fff), not 'x'"},
        {{"--length", "2", "--end", "3", "a.mkv"}, "'--length' cannot be combined with '--end'"},
        {{"--start", "5", "--end", "5", "a.mkv"}, "'--end' must come after '--start'"},
    };
    for (const auto& [arguments, message] : refused) {
        const auto result = parseArguments(arguments);
        ASSERT_TRUE(std::holds_alternative<UsageError>(result)) << message;
        EXPECT_EQ(std::get<UsageError>(result).message,
                  "orvigif-cli: " + message + " (see 'orvigif-cli --help')");
    }
}

TEST(ProgressLine, ShowsTheFractionAndTheText) {
    // Half of 10 cells gives 5 marks, and the percentage is padded to three digits.
    EXPECT_EQ(progressLine(0.5, "Frame 2 of 4", 10), "[#####.....]  50%  Frame 2 of 4");
    EXPECT_EQ(progressLine(1.0, "", 4), "[####] 100%");
    // Without a fraction, spaces stand where the percentage would be, so the text starts in the
    // same column.
    EXPECT_EQ(progressLine(std::nullopt, "clip.mp4", 4), "[....]       clip.mp4");
    // A fraction above 1 is held to 100%.
    EXPECT_EQ(progressLine(7.0, "x", 2), "[##] 100%  x");
}

}  // namespace
