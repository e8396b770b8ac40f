// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/PrivateFiles.h"

#include "platform/PlatformError.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace {

[[noreturn]] void throwSystemError(int error) {
    throw PlatformError(std::generic_category().message(error));
}

}  // namespace

// Only the last folder is forced to 0700; missing parents are made by create_directories with the
// default mode.
void makePrivateFolder(const std::filesystem::path& folder) {
    std::error_code error;
    // A bare relative name has an empty parent and the root is its own parent, so neither leaves
    // anything to create above it.
    if (folder.has_parent_path() && folder.parent_path() != folder) {
        std::filesystem::create_directories(folder.parent_path(), error);
        if (error) {
            throw PlatformError(error.message());
        }
    }
    // An existing entry is no failure yet: the open and fstat below decide whether it is a folder
    // of this user.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        throwSystemError(errno);
    }
    // Opened without following a link, so that the checks and the mode apply to the folder itself.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        throwSystemError(errno == ELOOP ? ENOTDIR : errno);
    }
    struct stat info {};
    // Keeps the errno value across close, which may overwrite it, so that the descriptor is closed
    // before anything is thrown.
    int failure = 0;
    if (::fstat(fd, &info) != 0) {
        failure = errno;
    } else if (info.st_uid != ::geteuid()) {
        failure = EPERM;
    } else if ((info.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0) {
        failure = errno;
    }
    ::close(fd);
    if (failure != 0) {
        throwSystemError(failure);
    }
}

std::filesystem::path writePrivateFile(const std::filesystem::path& file, std::span<const uint8_t> bytes) {
    makePrivateFolder(file.parent_path());
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    // Throws before the unlink below can run, so a file that already had this name stays
    // untouched.
    if (fd < 0) {
        throwSystemError(errno);
    }
    int failure = 0;
    const uint8_t* next = bytes.data();
    size_t left = bytes.size();
    // write may take fewer bytes than offered: if 4 of 10 are taken, next moves on by 4 and 6
    // remain for another round.
    while (left > 0 && failure == 0) {
        const ssize_t written = ::write(fd, next, left);
        if (written < 0) {
            // An interrupted call wrote nothing; failure stays 0 and the same bytes are offered
            // again.
            if (errno != EINTR) {
                failure = errno;
            }
            continue;
        }
        next += written;
        left -= static_cast<size_t>(written);
    }
    // A full disk may only show when the file is closed.
    if (::close(fd) != 0 && failure == 0) {
        failure = errno;
    }
    // The exclusive open succeeded, so the file to unlink is one that this call created.
    if (failure != 0) {
        ::unlink(file.c_str());
        throwSystemError(failure);
    }
    return file;
}

void removeLeftovers(const std::filesystem::path& folder, std::string_view prefix) {
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) {
        return;
    }
    for (const std::filesystem::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        // is_regular_file follows links, so the extra symlink test is what keeps a link to a
        // regular file from being removed.
        if (name.starts_with(prefix) && entry.is_regular_file(error) && !entry.is_symlink(error)) {
            std::filesystem::remove(entry.path(), error);
        }
    }
}
