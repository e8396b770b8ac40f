#pragma once

#include "platform/Desktop.h"

#include <filesystem>

// The desktop's file manager through the freedesktop FileManager1 D-Bus interface, or, where no file
// manager offers it, the folder opened by the desktop's handler for folders.
class FreedesktopFileManager final : public FileManager {
public:
    // Returns at once; the file manager answers later. Needs a QGuiApplication.
    void reveal(const std::filesystem::path& file) override;
};
