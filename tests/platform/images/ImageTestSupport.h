// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Picture.h"

#include <QImage>

// Test support for the image decoders: fixture paths, files made on the fly, and the upright check.

struct Rgba {
    int r = 0, g = 0, b = 0, a = 0;
};

// Path of a file in tests/fixtures/images.
std::filesystem::path fixture(const std::string& name);

// A fresh empty directory for one test, removed when the object goes.
class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    std::filesystem::path file(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

std::vector<uint8_t> readBytes(const std::filesystem::path& file);
void writeBytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes);

// A PNG that declares `width` × `height` RGBA pixels (valid chunks and CRCs) but carries one row of data.
std::vector<uint8_t> pngDeclaring(uint32_t width, uint32_t height);

// The picture the fixtures show, at any size: grey, with red at the top left, blue at the top right and
// green at the bottom left.
QImage uprightPattern(int width, int height);

// `upright` stored so that EXIF `orientation` shows it upright again, as a JPEG carrying that orientation.
std::vector<uint8_t> orientedJpeg(const QImage& upright, int orientation);

// `upright` stored so that EXIF `orientation` shows it upright again, as a PNG with an eXIf chunk.
std::vector<uint8_t> orientedPng(const QImage& upright, int orientation);

// `upright` as a top-down BMP: rows from the top, declared by a negative height.
std::vector<uint8_t> topDownBmp(const QImage& upright);

// The pixel at (x, y).
Rgba pixelAt(const Picture& picture, int64_t x, int64_t y);

// Expects the fixture pattern upright in `picture`, each colour within `tolerance` per component.
void expectUpright(const Picture& picture, int tolerance = 40);
