// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Desktop.h"

#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <string>

// The desktop's file manager through the freedesktop FileManager1 D-Bus interface, or, where no file
// manager answers there, the folder opened with xdg-open.
class FreedesktopFileManager final : public FileManager {
public:
    // Starts `program` with `arguments` (no shell) and leaves it running; whether it started.
    using Launcher = std::function<bool(const QString& program, const QStringList& arguments)>;

    // `launch` starts xdg-open; by default QProcess::startDetached. With `askBus` false the session bus
    // is not asked first (tests).
    explicit FreedesktopFileManager(Launcher launch = {}, bool askBus = true);

    // Returns at once; the file manager answers later. Needs a QGuiApplication.
    void reveal(const std::filesystem::path& file,
                std::function<void(const std::string& problem)> failed) override;

    // The address ShowItems is given for `file`: a file URI, percent-encoded.
    static QString itemUri(const std::filesystem::path& file);

private:
    void openFolder(const std::filesystem::path& folder,
                    const std::function<void(const std::string& problem)>& failed) const;

    Launcher launch_;
    bool askBus_;
};
