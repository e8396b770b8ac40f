// SPDX-License-Identifier: GPL-3.0-or-later
// Drives the program's own import and export on one clip, for bench/compare-media to time against
// ffmpeg under /usr/bin/time. Prints one "key value" line per figure.
//
//   orvi_bench_media_driver import CLIP FPS
//   orvi_bench_media_driver export CLIP FPS WIDTH HEIGHT OUT.gif

#include <chrono>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "bench/media/RealMediaServices.h"
#include "media/GIFMedia.h"

namespace {

const char* const kUsage =
    "usage: orvi_bench_media_driver import CLIP FPS\n"
    "       orvi_bench_media_driver export CLIP FPS WIDTH HEIGHT OUT.gif\n";

std::optional<int64_t> number(std::string_view text, int64_t least, int64_t most) {
    int64_t value = 0;
    // from_chars skips no spaces and accepts no plus sign, and it stops at the first character
    // that does not fit. Comparing `end` with the end of the text therefore rejects "30fps", while
    // empty text and values too large for 64 bits come back as an error.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < least || value > most) {
        return std::nullopt;
    }
    return value;
}

// The steady clock is used because adjustments of the system time cannot make it jump.
double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Frame count, preview size and the bytes the previews hold (a repeated tail shares its picture).
void printDocument(const std::vector<GIFFrame>& frames) {
    std::set<const Picture*> pictures;
    uint64_t bytes = 0;
    for (const GIFFrame& frame : frames) {
        // insert() reports true only for a pointer not seen before, so a picture shared by several
        // frames is counted once: ten frames whose last three share one picture add up eight
        // pictures. Frames without a preview add nothing.
        if (frame.thumbnail && pictures.insert(frame.thumbnail.get()).second) {
            bytes += frame.thumbnail->rgba.size();
        }
    }
    std::cout << "frames " << frames.size() << "\n";
    if (!frames.empty() && frames.front().thumbnail) {
        std::cout << "preview " << frames.front().thumbnail->width << "x" << frames.front().thumbnail->height
                  << "\n";
    }
    std::cout << "preview_bytes " << bytes << "\n";
}

// Writes `data` to a new file; an existing file is left alone.
bool writeNew(const std::filesystem::path& path, const std::vector<uint8_t>& data) {
    // The "x" makes opening fail if the file exists, so one that appears after the check in run()
    // is not overwritten either.
    std::FILE* file = std::fopen(path.c_str(), "wbx");
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fwrite(data.data(), 1, data.size(), file) == data.size();
    // fclose() comes first in the condition, so the file is closed even after a short write. Its
    // result matters as well, because buffered bytes may only reach the disk at this point. A
    // partial file is removed.
    if (std::fclose(file) != 0 || !written) {
        std::filesystem::remove(path);
        return false;
    }
    return true;
}

// Returns the exit status: 2 for bad arguments or an output that already exists, 1 when the result
// cannot be written, 0 on success. `args` does not include the program name.
int run(const std::vector<std::string_view>& args) {
    const bool import = args.size() == 3 && args[0] == "import";
    const bool exporting = args.size() == 6 && args[0] == "export";
    if (!import && !exporting) {
        std::cerr << kUsage;
        return 2;
    }
    const std::filesystem::path clip{std::string(args[1])};
    const std::optional<int64_t> fps = number(args[2], 1, 1000);
    if (!fps) {
        std::cerr << "The frame rate must be a whole number of frames per second from 1 to 1000.\n";
        return 2;
    }
    std::optional<int64_t> width, height;
    std::filesystem::path out;
    if (exporting) {
        width = number(args[3], 1, 4096);
        height = number(args[4], 1, 4096);
        if (!width || !height) {
            std::cerr << "GIF dimensions must be between 1 and 4096 pixels.\n";
            return 2;
        }
        out = std::string(args[5]);
        // Checked before the import, so that a taken name is reported at once and not after all
        // the work.
        if (std::filesystem::exists(out)) {
            std::cerr << out.string() << " already exists; it is not replaced.\n";
            return 2;
        }
    }

    // Constructed before the clock starts, so its setup is not part of the figures.
    RealMediaServices real;
    const auto start = std::chrono::steady_clock::now();
    // Both modes import; export goes on with these frames. The limit of 1000 set above makes the
    // narrowing to 32 bits lossless.
    const std::vector<GIFFrame> frames = GIFMedia::load(real.services, clip, static_cast<int32_t>(*fps));
    const double importSeconds = secondsSince(start);
    printDocument(frames);
    std::cout << "import_seconds " << importSeconds << "\n";
    if (import) {
        // Both modes print a "seconds" line for the total; for an import it equals the import
        // time.
        std::cout << "seconds " << importSeconds << "\n";
        return 0;
    }

    // Default options but the size, and opaque: the clip covers the canvas, so nothing is transparent.
    GIFOptions options;
    // Only an export gets this far, and it has checked that both optionals hold a value.
    options.width = *width;
    options.height = *height;
    options.transparent = false;
    const auto encodeStart = std::chrono::steady_clock::now();
    // The first report comes once the palette is made and frame 1 written: what the palette costs.
    double firstFrameSeconds = -1;
    const GIFMedia::Encoded encoded = GIFMedia::encode(real.services, frames, options, false,
                                                       [&](std::optional<double>, const std::string&) {
                                                           // Later reports find a value already set and leave
                                                           // it alone, so only the first one is timed.
                                                           if (firstFrameSeconds < 0) {
                                                               firstFrameSeconds = secondsSince(encodeStart);
                                                           }
                                                       });
    // Taken before the file is written, so disk time is left out here; the total printed below
    // runs from the start of the import and includes it.
    const double encodeSeconds = secondsSince(encodeStart);
    if (!writeNew(out, encoded.data)) {
        std::cerr << "Couldn’t write " << out.string() << ".\n";
        return 1;
    }
    std::cout << "first_frame_seconds " << firstFrameSeconds << "\n";
    std::cout << "encode_seconds " << encodeSeconds << "\n";
    std::cout << "seconds " << secondsSince(start) << "\n";
    std::cout << "written " << encoded.written << "\n";
    std::cout << "bytes " << encoded.data.size() << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        // The views point into argv, which outlives the call. Skipping argv[0] leaves the mode as
        // the first argument.
        return run(std::vector<std::string_view>(argv + 1, argv + argc));
    } catch (const std::exception& error) {
        // Errors thrown by the import or the encoder end here as a message and status 1.
        std::cerr << error.what() << "\n";
        return 1;
    }
}
