// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Hostile files made at test time from the fixtures: damaged copies, random bytes, misnamed files,
// pictures that declare absurd sizes and clips whose headers lie. Deterministic: the same files on every run.

struct HostileFile {
    std::filesystem::path path;
    std::string how;  // how it was made, for failure messages
};

std::filesystem::path fixturesFolder();

// Every fixture image and clip, sorted by name.
std::vector<std::filesystem::path> fixtureFiles();

std::vector<uint8_t> readBytes(const std::filesystem::path& file);
std::filesystem::path writeBytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes);

// Zero bytes under every accepted extension; each fixture truncated at several offsets and with bits
// flipped in its header and anywhere.
std::vector<HostileFile> damagedFixtures(const std::filesystem::path& folder);

// Random bytes, short and long, under every accepted extension.
std::vector<HostileFile> randomFiles(const std::filesystem::path& folder);

// Pictures and clips under each other's extensions.
std::vector<HostileFile> misnamedFiles(const std::filesystem::path& folder);

// PNG, JPEG, BMP, TIFF and HEIC files declaring 60000 × 60000, 1 × 100000 and other sizes.
std::vector<HostileFile> hugeDeclaredImages(const std::filesystem::path& folder);

// A JPEG whose EXIF block points outside itself, loops and claims huge counts.
std::vector<HostileFile> corruptExifImages(const std::filesystem::path& folder);

// Animated pictures and clips in the other containers whose headers lie (tests/hostile/LyingFiles.cpp):
// GIF, WebP and APNG canvases and frames of billions of pixels, delays of hours, a GIF of 10000 frames
// without delays; Matroska and WebM durations of years, pictures of 0 × 0 and the wrong codec; AVI sizes,
// frame counts, rates, codecs and indexes; MPEG-TS program maps naming the wrong stream type or an empty
// PID and timestamps a day late, equal or backwards; Theora headers of absurd sizes and rates, Ogg page
// positions of years, none or backwards. Checksums are made right, so the demuxers believe the lie.
std::vector<HostileFile> lyingPicturesAndContainers(const std::filesystem::path& folder);

// Clips whose box headers claim absurd sizes, durations, time scales, sample counts or no timestamps.
std::vector<HostileFile> patchedClips(const std::filesystem::path& folder);

// clip-2s.mp4 with its H.264 sequence parameter set declaring widthMbs × heightMbs macroblocks (16 × 16
// pixels each): a file of 3 KB whose every picture the decoder allocates at that size.
std::vector<uint8_t> clipDeclaringMacroblocks(uint32_t widthMbs, uint32_t heightMbs);

// A valid PNG of width × height 8-bit grey pixels (stored deflate blocks), or, with `truncatedData`, one
// whose image data stops after its first 4 KB.
std::vector<uint8_t> greyPng(uint32_t width, uint32_t height, bool truncatedData = false);
