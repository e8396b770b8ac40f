// SPDX-License-Identifier: GPL-3.0-or-later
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
    // Copies are written into `folder`; empty: defaultCopyFolder().
    explicit QtClipboard(std::filesystem::path folder = {});

    std::filesystem::path copyFolder() const override { return folder_; }
    // Needs a QGuiApplication.
    void setGIF(std::span<const uint8_t> bytes, const std::filesystem::path& file) override;

    // "orvigif" in the user's runtime folder, which the desktop keeps private (Qt makes one, mode 0700,
    // where the session has none); in the user's cache folder when not even that can be had.
    static std::filesystem::path defaultCopyFolder();

private:
    std::filesystem::path folder_;
};

// What the clipboard holds for a copied GIF: the bytes as image/gif and, with `file`, that file for
// programs that paste files, as text/uri-list and x-special/gnome-copied-files, and nothing else (no
// text: a browser would paste the path instead of the picture). `x11` names the URI list so that Qt's
// X11 clipboard offers it alone, without adding text/x-moz-url and text/plain beside it.
std::unique_ptr<QMimeData> gifMimeData(std::span<const uint8_t> bytes, const std::filesystem::path& file,
                                       bool x11 = false);
