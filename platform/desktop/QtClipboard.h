#pragma once

#include "platform/Desktop.h"

#include <QMimeData>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

// The system clipboard of a Qt GUI application.
class QtClipboard final : public Clipboard {
public:
    // Needs a QGuiApplication.
    void setGIF(std::span<const uint8_t> bytes, const std::filesystem::path& file) override;
};

// What the clipboard holds for a copied GIF: the bytes as image/gif and `file` as a file URL
// (text/uri-list) for programs that paste files.
std::unique_ptr<QMimeData> gifMimeData(std::span<const uint8_t> bytes, const std::filesystem::path& file);
