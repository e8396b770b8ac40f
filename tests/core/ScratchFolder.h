// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Uuid.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

// A fresh folder beside the test executable (inside the build tree), removed with everything in it.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::filesystem::path& base = defaultBase())
        : path_(base / ("scratch-" + Uuid::make().text())) {
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    // Writes `text` as the file `name` in this folder; returns its path.
    std::filesystem::path write(const std::string& name, const std::string& text) const {
        std::ofstream(path_ / name, std::ios::binary) << text;
        return path_ / name;
    }

    // The names in this folder, sorted; symlinks count, dangling or not.
    std::vector<std::string> names() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    static std::filesystem::path defaultBase() {
        return std::filesystem::read_symlink("/proc/self/exe").parent_path();
    }

    // Whether `other` lies on another file system than the default base, for moves across them.
    static bool onAnotherFileSystem(const std::filesystem::path& other) {
        struct stat there {
        }, here{};
        return ::stat(other.c_str(), &there) == 0 && ::stat(defaultBase().c_str(), &here) == 0 &&
               there.st_dev != here.st_dev;
    }

private:
    std::filesystem::path path_;
};

// The bytes of `file` as text.
inline std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string text;
    char buffer[4096];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<size_t>(in.gcount()));
    }
    return text;
}

// Permission bits of `file`.
inline mode_t permissions(const std::filesystem::path& file) {
    struct stat info {};
    ::stat(file.c_str(), &info);
    return info.st_mode & 0777;
}

// The process's umask, read by setting it back at once: only for single-threaded moments of a test.
inline mode_t processUmask() {
    mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// Points the temporary folder (TMPDIR) at `folder` for the scope's lifetime.
class TemporaryFolderOverride {
public:
    explicit TemporaryFolderOverride(const std::filesystem::path& folder) {
        if (const char* old = std::getenv("TMPDIR")) {
            previous_ = old;
        }
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    ~TemporaryFolderOverride() {
        if (previous_) {
            ::setenv("TMPDIR", previous_->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }
    TemporaryFolderOverride(const TemporaryFolderOverride&) = delete;
    TemporaryFolderOverride& operator=(const TemporaryFolderOverride&) = delete;

private:
    std::optional<std::string> previous_;
};
