// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>

// Test support: writes a clip at test time with FFmpeg's libraries (the machines that run the tests may
// have no ffmpeg program). Its pictures are the numbered ones of the fixture clips: 64 × 36, frame n
// showing n in 16 blocks of 8 × 18 pixels, block b (8 to a row, from the top left) bright when bit b is
// set. Frame n lasts from n / fps to (n + 1) / fps.

// Writes `frames` numbered pictures at `fps` frames a second, MPEG-4 Part 2 video with a key frame every
// second, in the container that `file`'s extension names (.mp4, .mkv, .avi, ...). Throws
// std::runtime_error with FFmpeg's text when it cannot.
void writeNumberedClip(const std::filesystem::path& file, int64_t frames, int fps);
