// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// An H.264 clip with motion and fine detail, made by ffmpeg in a fresh temporary folder that is removed
// with the object. Benchmarks use it so that they need no clip checked into the tree.
class GeneratedClip {
public:
    // Makes a clip of `seconds` at 30 frames per second. Throws std::runtime_error when ffmpeg is missing
    // or fails, after removing the folder.
    GeneratedClip(int64_t width, int64_t height, int64_t seconds);
    // Makes `name` with ffmpeg from `sources` (its inputs and filters) as H.264, veryfast, CRF 23,
    // 4:2:0; throws as above.
    GeneratedClip(const std::string& name, const std::vector<std::string>& sources);
    ~GeneratedClip();
    GeneratedClip(const GeneratedClip&) = delete;
    GeneratedClip& operator=(const GeneratedClip&) = delete;

    const std::filesystem::path& path() const noexcept { return path_; }

private:
    std::filesystem::path folder_;
    std::filesystem::path path_;
};

// Runs `program` with `arguments` (no shell), its output thrown away; returns its exit status, or -1 when
// it could not be started or was killed by a signal.
int runProgram(const std::string& program, const std::vector<std::string>& arguments);
