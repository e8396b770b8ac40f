// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/CanvasSizing.h"
#include "encoder/Color.h"
#include "encoder/GIFLoop.h"
#include "media/GIFOptions.h"
#include "platform/MediaTime.h"

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// What the command line asks for. Every field left empty keeps the value of a new editor.
struct CliArguments {
    std::vector<std::filesystem::path> inputs;  // imported in this order
    std::filesystem::path output = "Animation.gif";
    std::optional<int64_t> fps;
    std::optional<CanvasSizing> sizing;
    std::optional<double> width;
    std::optional<double> height;
    std::optional<double> ratio;  // width ÷ height
    std::optional<GIFFit> fit;
    std::optional<double> scale;
    std::optional<std::string> align;  // the alignment menu's label: "Centre", "Left" ...
    std::optional<double> duration;    // seconds of every frame from a still image
    std::optional<double> speed;
    std::optional<GIFLoop> loop;
    std::optional<double> repeats;  // with loop count: the additional repeats as given
    std::optional<GIFQuality> quality;
    bool dither = false;
    bool smaller = false;
    std::optional<int64_t> lossy;       // 0...100
    std::optional<RGB> background;      // also turns transparency off
    std::optional<std::string> preset;  // the preset menu's entry: "Chat", "Email", "Web", "Best Quality"
    std::optional<int64_t> maxSize;     // bytes: fit the document under this before exporting
    // The part of every clip to take: from `start` (in milliseconds), `length` seconds long or up to `end`.
    std::optional<MediaTime> start;
    std::optional<double> length;
    std::optional<MediaTime> end;
    bool estimate = false;
    bool timings = false;  // how long the import and the estimate or export took, on standard error
    bool quiet = false;
    bool help = false;
    bool version = false;
};

// A command line that cannot be run; `message` says why in one line.
struct UsageError {
    std::string message;
};

// Reads the arguments after the program name. Options may come before, between or after the files;
// "--" ends them. Values follow as the next argument or after "=" ("--fps=20", "-oout.gif").
std::variant<CliArguments, UsageError> parseArguments(const std::vector<std::string>& arguments);

// A size in decimal units as --max-size takes it: a positive number, then B, K, KB, M, MB, G or GB in
// either case ("10MB", "10M", "500KB", "2.5MB"; 1 MB = 1,000,000 bytes), or nothing for bytes; rounded
// to whole bytes. Nothing for anything else, or below 1 byte.
std::optional<int64_t> byteSize(std::string_view text);

// A time as --start and --end take it: seconds ("12", "12.5") or minutes and seconds ("1:05", "1:05.250"),
// with at most three decimals, in milliseconds. Nothing for anything else.
std::optional<MediaTime> clipTime(std::string_view text);

// The --help text, ending with a line feed.
std::string usageText();

// The --version line, without a line feed: the program's name and the project version.
std::string versionText();
