// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/CliArguments.h"

#include "editor/Presets.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <string_view>
#include <system_error>

namespace {

// Turns the command line into either a filled CliArguments or a single usage error, and supplies
// the help and version lines. Small parsers turn one piece of text into a value and answer with an
// empty optional when it doesn't fit, so bad text is reported without exceptions. parseArguments
// looks each option up in two tables, one for flags and one for options with a value, whose
// entries write straight into the result being built. The first problem ends the parse. Rules that
// involve several options are tested after the loop, since options may come in any order.
const std::string program = "orvigif-cli";

// A number in the C locale, the whole text, and finite; "1e3" and "-2.5" are numbers, "1,5" is not.
std::optional<double> number(std::string_view text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, failure] = std::from_chars(text.data(), end, value);
    // from_chars stops quietly at the first character it can't use, so comparing stop with end is
    // what refuses "15fps" or a trailing space. It also reads "inf" and "nan" as numbers, hence
    // the finite test; callers can then compare the result without thinking of NaN.
    if (text.empty() || failure != std::errc() || stop != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Reads RRGGBB with or without one leading '#', two characters at a time in base 16: "#ff8000"
// gives 255, 128, 0. Short forms such as "fff" fail the length test.
std::optional<RGB> hexColour(std::string_view text) {
    if (text.starts_with('#')) {
        text.remove_prefix(1);
    }
    if (text.size() != 6) {
        return std::nullopt;
    }
    int64_t components[3] = {};
    for (int i = 0; i < 3; ++i) {
        const char* begin = text.data() + 2 * i;
        int value = 0;
        const auto [stop, failure] = std::from_chars(begin, begin + 2, value, 16);
        // A pair such as "1g" parses as 1 without an error, so the stop position has to be checked
        // as well.
        if (failure != std::errc() || stop != begin + 2) {
            return std::nullopt;
        }
        components[i] = value;
    }
    return RGB{components[0], components[1], components[2]};
}

// "W:H" with two positive numbers, as width ÷ height.
std::optional<double> aspect(std::string_view text) {
    // The split is at the first colon; in "16:9:1" the second half is "9:1", which number()
    // refuses. "16:9" gives about 1.778. Both halves must be above zero, which also keeps the
    // division from having a zero divisor.
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    const auto w = number(text.substr(0, colon));
    const auto h = number(text.substr(colon + 1));
    if (!w || !h || *w <= 0 || *h <= 0) {
        return std::nullopt;
    }
    return *w / *h;
}

// Looks the text up in a short list of names and returns the value paired with it. The match is
// exact and case-sensitive, so a caller that accepts either case must convert first, as byteSize
// does.
template <typename T>
std::optional<T> choice(std::string_view text, std::initializer_list<std::pair<std::string_view, T>> cases) {
    for (const auto& [name, value] : cases) {
        if (text == name) {
            return value;
        }
    }
    return std::nullopt;
}

// A usage error's text: what is wrong, then where help is.
UsageError usage(const std::string& problem) {
    return {program + ": " + problem + " (see '" + program + " --help')"};
}

}  // namespace

// Splits the text into a number and a trailing unit, then multiplies. "2.5MB" becomes "2.5" and
// "MB", so 2,500,000.
std::optional<int64_t> byteSize(std::string_view text) {
    size_t digits = text.size();
    // Walks back over letters only, so "1e3" keeps its exponent: its last character is a digit and
    // the unit stays empty. A space, as in "10 MB", stays with the number and makes it fail. The
    // cast matters because isalpha is undefined for negative char values.
    while (digits > 0 && std::isalpha(static_cast<unsigned char>(text[digits - 1]))) {
        --digits;
    }
    std::string unit(text.substr(digits));
    std::transform(unit.begin(), unit.end(), unit.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // An empty unit is a valid entry meaning bytes, so a null multiplier here means letters that
    // are no known unit.
    const std::optional<double> multiplier = choice<double>(
        unit, {{"", 1}, {"B", 1}, {"K", 1e3}, {"KB", 1e3}, {"M", 1e6}, {"MB", 1e6}, {"G", 1e9}, {"GB", 1e9}});
    const std::optional<double> value = number(text.substr(0, digits));
    if (!multiplier || !value || *value <= 0) {
        return std::nullopt;
    }
    // Rounding comes before the range test, so "0.4" becomes 0 and is refused. A product too large
    // for a double becomes infinity, which the upper bound refuses too, so the cast below gets
    // only values that fit.
    const double bytes = std::round(*value * *multiplier);
    // Far beyond any GIF the editor can make, and still exact as an integer.
    if (bytes < 1 || bytes > 1e15) {
        return std::nullopt;
    }
    return static_cast<int64_t>(bytes);
}

// Works on digits and integers throughout, so a time such as "0.1" is exactly 100 ms with no
// floating-point rounding. Signs, spaces and exponents are refused because they aren't digits.
// Empty text fails as an empty whole part.
std::optional<MediaTime> clipTime(std::string_view text) {
    int64_t minutes = 0;
    std::string_view seconds = text;
    // Without a colon the whole text is seconds and may exceed 59: "90" and "1:30" give the same
    // time. A second colon, as in "1:05:10", fails because only a dot may follow the two digits of
    // seconds.
    if (const size_t colon = text.find(':'); colon != std::string_view::npos) {
        const std::string_view head = text.substr(0, colon);
        seconds = text.substr(colon + 1);
        // m:ss: whole minutes, then two digits of seconds below 60.
        if (head.empty() || head.size() > 6 || seconds.size() < 2 ||
            !std::isdigit(static_cast<unsigned char>(seconds[0])) ||
            !std::isdigit(static_cast<unsigned char>(seconds[1])) || seconds[0] > '5' ||
            (seconds.size() > 2 && seconds[2] != '.')) {
            return std::nullopt;
        }
        // The head has at most six digits by now, so the minutes can't overflow, here or when
        // turned into milliseconds.
        for (char c : head) {
            if (!std::isdigit(static_cast<unsigned char>(c))) {
                return std::nullopt;
            }
            minutes = minutes * 10 + (c - '0');
        }
    }
    const size_t dot = seconds.find('.');
    const std::string_view whole = seconds.substr(0, dot);
    const std::string_view fraction =
        dot == std::string_view::npos ? std::string_view{} : seconds.substr(dot + 1);
    // Nine digits of seconds keep the later multiplication by 1000 well inside 64 bits. Both sides
    // of a dot need a digit, so ".5" and "12." are refused.
    if (whole.empty() || whole.size() > 9 || fraction.size() > 3 ||
        (dot != std::string_view::npos && fraction.empty())) {
        return std::nullopt;
    }
    int64_t value = 0;
    for (char c : whole) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    // Missing decimals count as zeros, so ".5" is read as 500 and ".05" as 050. A second dot lands
    // in the fraction and fails the digit test.
    int64_t millis = 0;
    for (size_t i = 0; i < 3; ++i) {
        const char c = i < fraction.size() ? fraction[i] : '0';
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return std::nullopt;
        }
        millis = millis * 10 + (c - '0');
    }
    // "1:05.250" gives (1 * 60 + 5) * 1000 + 250 = 65250 over 1000. The timescale is the same for
    // every result, which lets parseArguments compare start and end by their raw values.
    return MediaTime{(minutes * 60 + value) * 1000 + millis, 1000};
}

std::variant<CliArguments, UsageError> parseArguments(const std::vector<std::string>& arguments) {
    // The tables below hold references and pointers into this object, so it must outlive them and
    // stay in place until parsing ends. When an option is repeated, the last one wins.
    CliArguments parsed;

    // Options that take a value: each stores it, or returns what the value should have been.
    using Store = std::function<std::optional<std::string>(std::string_view)>;
    // Makes a Store for a field that accepts any finite number. The range isn't checked here;
    // CliSession hands the value to the editor as given. The inner lambda refers to the field
    // itself, not to the parameter, so it stays valid after this call returns.
    auto numberInto = [](std::optional<double>& field) -> Store {
        return [&field](std::string_view text) -> std::optional<std::string> {
            if (auto value = number(text)) {
                field = value;
                return std::nullopt;
            }
            return "a number";
        };
    };
    // A Store returns nothing on success and otherwise the words that complete "option '--x' needs
    // ...". Several entries assign before testing, which leaves the field empty on bad text; that
    // does no harm because the caller then drops the whole result.
    const std::map<std::string, Store, std::less<>> valued = {
        {"--output",
         [&](std::string_view text) -> std::optional<std::string> {
             if (text.empty()) {
                 return "a file name";
             }
             parsed.output = std::filesystem::path(std::string(text));
             return std::nullopt;
         }},
        {"--fps",
         [&](std::string_view text) -> std::optional<std::string> {
             const auto value = number(text);
             // Compared as a double before the cast, so "15.0" is accepted while "15.5" is refused
             // rather than cut to 15.
             if (!value || std::find(fpsChoices.begin(), fpsChoices.end(), *value) == fpsChoices.end()) {
                 return "10, 15, 20 or 25";
             }
             parsed.fps = static_cast<int64_t>(*value);
             return std::nullopt;
         }},
        {"--size",
         [&](std::string_view text) -> std::optional<std::string> {
             parsed.sizing = choice<CanvasSizing>(text, {{"first", CanvasSizing::first},
                                                         {"largest", CanvasSizing::largest},
                                                         {"smallest", CanvasSizing::smallest}});
             return parsed.sizing ? std::nullopt : std::optional<std::string>("first, largest or smallest");
         }},
        {"--width", numberInto(parsed.width)},
        {"--height", numberInto(parsed.height)},
        {"--ratio",
         [&](std::string_view text) -> std::optional<std::string> {
             parsed.ratio = aspect(text);
             return parsed.ratio ? std::nullopt : std::optional<std::string>("W:H with two positive numbers");
         }},
        {"--fit",
         [&](std::string_view text) -> std::optional<std::string> {
             parsed.fit = choice<GIFFit>(text, {{"fit", GIFFit::fit},
                                                {"fill", GIFFit::fill},
                                                {"stretch", GIFFit::stretch},
                                                {"original", GIFFit::original}});
             return parsed.fit ? std::nullopt : std::optional<std::string>("fit, fill, stretch or original");
         }},
        {"--scale", numberInto(parsed.scale)},
        {"--align",
         [&](std::string_view text) -> std::optional<std::string> {
             // Both spellings map to one label, the text that CliSession passes on to the editor's
             // align. Changing a label here breaks that link.
             const auto label = choice<std::string>(text, {{"centre", "Centre"},
                                                           {"center", "Centre"},
                                                           {"left", "Left"},
                                                           {"right", "Right"},
                                                           {"top", "Top"},
                                                           {"bottom", "Bottom"}});
             if (!label) {
                 return "centre, left, right, top or bottom";
             }
             parsed.align = label;
             return std::nullopt;
         }},
        {"--duration", numberInto(parsed.duration)},
        {"--start",
         [&](std::string_view text) -> std::optional<std::string> {
             parsed.start = clipTime(text);
             return parsed.start ? std::nullopt
                                 : std::optional<std::string>("a time as seconds or m:ss(.fff)");
         }},
        {"--end",
         [&](std::string_view text) -> std::optional<std::string> {
             parsed.end = clipTime(text);
             return parsed.end ? std::nullopt : std::optional<std::string>("a time as seconds or m:ss(.fff)");
         }},
        {"--length",
         [&](std::string_view text) -> std::optional<std::string> {
             const auto value = number(text);
             // The limit applies to the length alone; a range given with --start and --end isn't
             // measured here.
             if (!value || !(*value > 0) || *value > 30) {
                 return "seconds above 0, at most 30";
             }
             parsed.length = value;
             return std::nullopt;
         }},
        {"--speed", numberInto(parsed.speed)},
        {"--loop",
         [&](std::string_view text) -> std::optional<std::string> {
             if (text == "infinite") {
                 parsed.loop = GIFLoop::infinite;
             } else if (text == "once") {
                 parsed.loop = GIFLoop::none;
             } else if (auto repeats = number(text)) {
                 parsed.loop = GIFLoop::count;
                 parsed.repeats = repeats;
                 // Returns early to skip the reset below, which would wipe the count just stored.
                 return std::nullopt;
             } else {
                 return "infinite, once or a number of additional repeats";
             }
             // Clears a count from an earlier --loop, so "--loop 3 --loop once" doesn't leave 3
             // behind for the editor.
             parsed.repeats.reset();
             return std::nullopt;
         }},
        {"--quality",
         [&](std::string_view text) -> std::optional<std::string> {
             parsed.quality = choice<GIFQuality>(text, {{"compact", GIFQuality::compact},
                                                        {"standard", GIFQuality::standard},
                                                        {"high", GIFQuality::high}});
             return parsed.quality ? std::nullopt : std::optional<std::string>("compact, standard or high");
         }},
        {"--lossy",
         [&](std::string_view text) -> std::optional<std::string> {
             const auto value = number(text);
             // The floor comparison refuses fractions such as 30.5, while "30.0" counts as whole.
             // With the range checked too, the cast loses nothing.
             if (!value || *value < 0 || *value > static_cast<double>(maximumLossy) ||
                 *value != std::floor(*value)) {
                 return "a whole number from 0 to 100";
             }
             parsed.lossy = static_cast<int64_t>(*value);
             return std::nullopt;
         }},
        {"--max-size",
         [&](std::string_view text) -> std::optional<std::string> {
             parsed.maxSize = byteSize(text);
             return parsed.maxSize ? std::nullopt
                                   : std::optional<std::string>("a size such as 10MB, 500KB or 2.5MB");
         }},
        {"--background",
         [&](std::string_view text) -> std::optional<std::string> {
             parsed.background = hexColour(text);
             return parsed.background ? std::nullopt : std::optional<std::string>("a colour as RRGGBB");
         }},
        {"--preset",
         [&](std::string_view text) -> std::optional<std::string> {
             const auto name = choice<std::string>(
                 text, {{"chat", "Chat"}, {"email", "Email"}, {"web", "Web"}, {"best", "Best Quality"}});
             if (!name) {
                 return "chat, email, web or best";
             }
             parsed.preset = name;
             return std::nullopt;
         }},
    };
    // Each name points at the bool it switches on, and two names may share one, as --help and -h
    // do. No flag can be switched off again.
    const std::map<std::string, bool*, std::less<>> flags = {
        {"--dither", &parsed.dither},   {"--smaller", &parsed.smaller}, {"--estimate", &parsed.estimate},
        {"--quiet", &parsed.quiet},     {"--help", &parsed.help},       {"-h", &parsed.help},
        {"--version", &parsed.version}, {"--timings", &parsed.timings},
    };

    bool optionsEnded = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A lone "-" and an empty argument count as files. After "--" everything does, including a
        // second "--", which is how a file whose name starts with a dash can be given.
        if (optionsEnded || argument == "-" || !argument.starts_with('-')) {
            parsed.inputs.emplace_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }

        std::string name = argument;
        std::optional<std::string> inlineValue;
        if (argument.starts_with("--")) {
            // Only the first '=' splits, so "--output=a=b.gif" gives the name "a=b.gif". "--fps="
            // yields an empty value that is present, so it is refused instead of taking the next
            // argument.
            if (const size_t equals = argument.find('='); equals != std::string::npos) {
                name = argument.substr(0, equals);
                inlineValue = argument.substr(equals + 1);
            }
        } else if (argument.starts_with("-o")) {
            // Only -o accepts a value attached to a short option, and everything after the two
            // letters belongs to it, even an '='. Other short options keep their full text as the
            // name and must match a table entry.
            name = "--output";
            if (argument.size() > 2) {
                inlineValue = argument.substr(2);
            }
        }

        if (auto flag = flags.find(name); flag != flags.end()) {
            // "--quiet=1" is an error, not a way to set the flag.
            if (inlineValue) {
                return usage("option '" + name + "' takes no value");
            }
            *flag->second = true;
            continue;
        }
        auto option = valued.find(name);
        if (option == valued.end()) {
            return usage("unknown option '" + name + "'");
        }
        std::string value;
        if (inlineValue) {
            value = *inlineValue;
        } else if (i + 1 < arguments.size()) {
            // Steps the loop index so that the value isn't read again as an argument. It is taken
            // even when it starts with a dash, which lets "--speed -1" reach the number parser but
            // also makes "--output --quiet" name a file.
            value = arguments[++i];
        } else {
            return usage("option '" + name + "' needs a value");
        }
        if (auto expected = option->second(value)) {
            return usage("option '" + name + "' needs " + *expected + ", not '" + value + "'");
        }
    }

    // Ahead of the checks below so that --help works without files. A malformed option anywhere on
    // the line has already been reported by then, even if --help came first.
    if (parsed.help || parsed.version) {
        return parsed;
    }
    if (parsed.inputs.empty()) {
        return usage("no input files");
    }
    // Both would set the length of the same clip part, and CliSession would let the end silently
    // replace the length.
    if (parsed.length && parsed.end) {
        return usage("'--length' cannot be combined with '--end'");
    }
    // A missing start counts as 0, so "--end 0" is refused, as is an end equal to the start: the
    // part must not be empty.
    if (parsed.end && parsed.end->value <= (parsed.start ? parsed.start->value : 0)) {
        return usage("'--end' must come after '--start'");
    }
    // A width and a height together already fix the ratio. With just one of them, --ratio still
    // has a side to determine.
    if (parsed.ratio && parsed.width && parsed.height) {
        return usage("'--ratio' cannot be combined with both '--width' and '--height'");
    }
    return parsed;
}

// The text is one raw literal, so its line breaks and spacing are printed as they stand. Its
// limits and defaults are written out by hand and don't follow the checks above or the field
// defaults in CliArguments; change them together.
std::string usageText() {
    return "Usage: " + program + R"( [OPTIONS] FILE...
Makes an animated GIF from still images and video clips, imported in the order given.

Output:
  -o, --output PATH        where to save (default Animation.gif); an existing file is
                           never replaced: a free name such as "Animation 2.gif" is used
                           and the path written is printed
      --estimate           print the estimated size instead of writing anything
      --max-size SIZE      fit under SIZE (10MB, 10M, 500KB, 2.5MB; 1 MB = 1,000,000
                           bytes) before exporting: dithering off, smaller file,
                           narrower canvas (down to 320 px), fewer clip frames, compact
                           colours, then narrower still; prints the settings chosen.
                           A file over SIZE is never written
      --quiet              no progress bar
      --timings            print how long the import, the fit and the estimate or the export
                           took, the memory the import keeps for the estimate and the
                           estimates a fit made

Canvas:
      --size MODE          first, largest or smallest: the frame the canvas follows
                           (default first)
      --width N            canvas width in pixels (the height follows the aspect ratio)
      --height N           canvas height in pixels (with --width: the ratio is unlocked)
      --ratio W:H          aspect ratio, keeping the width
      --background RRGGBB  opaque background colour (turns transparency off)

Every frame:
      --fit MODE           fit, fill, stretch or original
      --scale PERCENT      extra scale, 1 to 1000
      --align SIDE         centre, left, right, top or bottom
      --duration SECONDS   how long each still image shows (0.02 to 163)

Clips (a clip longer than 30 seconds needs a part):
      --start TIME         take every clip from TIME: seconds or m:ss(.fff)
      --length SECONDS     take this much of every clip, at most 30
      --end TIME           take every clip up to TIME instead of a length

Timing and export:
      --fps N              frames taken per second of video: 10, 15, 20 or 25 (default 15)
      --speed X            playback speed, 0.25 to 4
      --loop MODE          infinite, once, or N additional repeats (1 to 99)
      --quality LEVEL      compact, standard or high
      --dither             dither colours
      --smaller            smaller file: reuse unchanged pixels; every decoder shows the
                           same frames
      --lossy N            lossy compression, 0 (off, the default) to 100; 30 to 40 is
                           hard to see on photographic clips
      --preset NAME        chat, email, web or best, applied before the other options

  -h, --help               show this help
      --version            show the version

Exit status: 0 written; 3 written, but some files couldn't be opened; 1 nothing
written; 2 the command line is wrong; 130, 143 or 129 stopped by Ctrl-C, SIGTERM or
SIGHUP, leaving nothing behind.
)";
}

std::string versionText() {
    // Shares the program name with the usage errors and the help text, so renaming it in one place
    // changes all three.
    return program + " " + ORVI_VERSION;
}
