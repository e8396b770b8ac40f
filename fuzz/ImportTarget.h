// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The body of the two import targets: arbitrary bytes written to a file under one of the accepted
// extensions and loaded with the program's own decoders. A load must end in frames of bounded size, one
// of the import's own messages or the decoder's error; anything else (another exception, a crash, a
// sanitizer report, a hang past libFuzzer's -timeout) is a finding.

#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "media/GIFMedia.h"
#include "platform/PlatformError.h"
#include "core/ToolError.h"
#include "tests/media/integration/RealServices.h"

namespace fuzzimport {

[[noreturn]] inline void fail(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    __builtin_trap();
}

// A private folder for this process's inputs, removed at exit.
inline const std::filesystem::path& folder() {
    static const std::filesystem::path made = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvi-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            fail("cannot make a temporary folder");
        }
        std::atexit([] { std::filesystem::remove_all(folder()); });
        return std::filesystem::path(pattern);
    }();
    return made;
}

// What the extension makes of a file: a still image, a clip, or a picture that may be animated.
enum class Kind { image, video, animation };

inline RealServices& services() {
    static RealServices real;
    return real;
}

// Loads `file` at `fps`, whole or the part given, and checks how it ended.
inline void checkLoad(const std::filesystem::path& file, int32_t fps, Kind kind,
                      const std::optional<GIFMedia::ClipPart>& part) {
    const bool video = kind == Kind::video;
    const bool animation = kind == Kind::animation;
    std::vector<GIFFrame> frames;
    try {
        frames = GIFMedia::load(services().services, file, fps, GIFMedia::ClipPreviews::every, part);
    } catch (const ToolError& error) {
        const std::string text = error.message();
        const bool expected = (part && text == "This clip ends before the start time.") ||
                              (video ? text == "This file has no readable video track." ||
                                           text == "Video clips must be 30 seconds or shorter."
                                     : text == "Unsupported or unreadable image." ||
                                           text.starts_with("This image is too large (") ||
                                           (animation && text == "Video clips must be 30 seconds or shorter."));
        if (!expected) {
            fail("unexpected message: " + text);
        }
        return;
    } catch (const PlatformError& error) {
        // An animation that opened may fail in a later frame, with its decoder's words.
        if (!video && !animation) {
            fail(std::string("an image decoder threw: ") + error.what());
        }
        return;
    } catch (const std::exception& error) {
        fail(std::string("unexpected exception: ") + error.what());
    }
    // No frame of an animation shows for less than 2/100 s.
    const bool animated = animation && frames.size() > 1;
    const size_t most = animated ? static_cast<size_t>(30.001 / 0.02)
                        : video  ? static_cast<size_t>(std::ceil(30.001 * fps))
                                 : 1;
    if (frames.empty() || frames.size() > most) {
        fail("wrong number of frames: " + std::to_string(frames.size()));
    }
    const int64_t box = video || animated ? 320 : 400;
    for (const GIFFrame& frame : frames) {
        const Picture* picture = frame.thumbnail.get();
        if (animated && picture == nullptr) {
            fail("an animation frame without a preview");
        }
        if (picture == nullptr || picture->width < 1 || picture->height < 1 || picture->width > box ||
            picture->height > box ||
            picture->rgba.size() != static_cast<size_t>(picture->width * picture->height * 4)) {
            fail("a preview of the wrong size");
        }
        if (!(frame.size.width > 0) || !(frame.size.height > 0) || !std::isfinite(frame.size.width) ||
            !std::isfinite(frame.size.height) || !(frame.duration > 0)) {
            fail("a frame of no size or no duration");
        }
    }
}

// Loads `bytes` as a file with `extension` at `fps` and checks how it ended; a clip or animation too
// long to take whole is taken again in part, from its middle, as the window's question would.
inline void loadBytes(const uint8_t* bytes, size_t size, const std::string& extension, int32_t fps,
                      Kind kind) {
    const std::filesystem::path file = folder() / ("input." + extension);
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
    }
    checkLoad(file, fps, kind, std::nullopt);
    if (kind == Kind::image) {
        return;
    }
    const std::optional<double> length = GIFMedia::longClipLength(services().services, file);
    if (length && std::isfinite(*length) && *length < 1e12) {
        const auto middle = static_cast<int64_t>(*length / 2 * 1000);
        checkLoad(file, fps, kind, GIFMedia::ClipPart{MediaTime{middle, 1000}, 2.0});
    }
}

}  // namespace fuzzimport
