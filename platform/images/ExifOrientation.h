// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <optional>
#include <span>

// EXIF orientation where Qt's readers do not look for it.

// The orientation (1 to 8) in an EXIF block (a TIFF header and its first directory, with or without the
// "Exif\0\0" prefix), or nothing when it names none.
std::optional<int> exifOrientation(std::span<const uint8_t> exif) noexcept;

// The orientation in the eXIf chunk of the PNG `file`, or nothing when it has none or is no PNG.
std::optional<int> pngExifOrientation(const std::filesystem::path& file);
