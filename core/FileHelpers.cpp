// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/FileHelpers.h"

#include "encoder/Cancellation.h"
#include "platform/PlatformError.h"
#include "core/FileHelpersTesting.h"
#include "core/ToolError.h"
#include "core/Uuid.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <system_error>
#include <vector>

namespace {

constexpr int kMaxNameTries = 10000;

// strerror's text, without strerror's shared buffer.
std::string systemText(int error) {
    return std::generic_category().message(error);
}

[[noreturn]] void throwSystemError(int error) {
    throw PlatformError(systemText(error));
}

// Owns one open file descriptor.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) noexcept : fd_(fd) {}
    ~FileDescriptor() { close(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const noexcept { return fd_; }

    void reset(int fd) noexcept {
        close();
        fd_ = fd;
    }

    // Closes now: 0, or the errno value; a deferred write error (ENOSPC, EDQUOT) may surface only here.
    int close() noexcept {
        if (fd_ < 0) {
            return 0;
        }
        int result = ::close(fd_);
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int fd_;
};

// Removes a file this code created once the scope ends, however it ends; errors are ignored.
class RemoveOnExit {
public:
    RemoveOnExit() = default;
    ~RemoveOnExit() {
        if (!file_.empty()) {
            ::unlink(file_.c_str());
        }
    }
    RemoveOnExit(const RemoveOnExit&) = delete;
    RemoveOnExit& operator=(const RemoveOnExit&) = delete;

    void watch(std::filesystem::path file) { file_ = std::move(file); }

private:
    std::filesystem::path file_;
};

// A new file at `file`, never one already there nor a symlink's target: a descriptor, or -1 and errno.
int createExclusive(const std::filesystem::path& file) {
    return ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
}

// Writes all of `bytes` to `fd`: 0, or the errno value.
int writeAll(int fd, const uint8_t* bytes, size_t size) noexcept {
    while (size > 0) {
        ssize_t written = ::write(fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return 0;
}

// Reads the mask without setting it: umask() can only be read by changing it for every thread.
mode_t currentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            try {
                return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8) & 0777);
            } catch (const std::exception&) {
                break;
            }
        }
    }
    return 022;
}

// Staged files are private; the installed file is the user's document.
mode_t documentMode() {
    return 0644 & ~currentUmask();
}

// lstat, so that a dangling symlink counts as taken.
bool somethingAt(const std::filesystem::path& target) noexcept {
    struct stat info {};
    return ::lstat(target.c_str(), &info) == 0;
}

// Whether `file` is the file `known` was taken of.
bool sameFile(const std::filesystem::path& file, const struct stat& known) noexcept {
    struct stat info {};
    return known.st_ino != 0 && ::lstat(file.c_str(), &info) == 0 && info.st_dev == known.st_dev &&
           info.st_ino == known.st_ino;
}

// Copies the file open as `source` into a new hidden file in `folder`, on the destination's file system,
// with the document's mode and synced to disk; `cleanup` removes it unless it is moved away. Returns its
// path; throws PlatformError.
std::filesystem::path copyIntoFolder(int source, const std::filesystem::path& folder, RemoveOnExit& cleanup) {
    std::filesystem::path partial;
    FileDescriptor out;
    for (int attempt = 0; attempt < 4 && out.get() < 0; ++attempt) {
        partial = folder / (".orvi-" + Uuid::make().text() + ".part");
        out.reset(createExclusive(partial));
        if (out.get() < 0 && errno != EEXIST) {
            throwSystemError(errno);
        }
    }
    if (out.get() < 0) {
        throwSystemError(EEXIST);
    }
    cleanup.watch(partial);

    std::vector<uint8_t> buffer(1 << 16);
    off_t offset = 0;
    for (;;) {
        ssize_t count = ::pread(source, buffer.data(), buffer.size(), offset);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            throwSystemError(errno);
        }
        if (count == 0) {
            break;
        }
        if (int error = writeAll(out.get(), buffer.data(), static_cast<size_t>(count)); error != 0) {
            throwSystemError(error);
        }
        offset += count;
        checkCancellation();
    }
    ::fchmod(out.get(), documentMode());  // a private mode is no reason to fail the save
    if (::fsync(out.get()) != 0) {
        throwSystemError(errno);
    }
    if (int error = out.close(); error != 0) {
        throwSystemError(error);
    }
    return partial;
}

// Copies the file at `source` into a new file `target`, made exclusively with the document's mode and
// synced; removed again when anything fails. 0, or the errno value (EEXIST when the name is taken).
int copyIntoNewFile(const std::filesystem::path& source, const std::filesystem::path& target) {
    FileDescriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (in.get() < 0) {
        return errno;
    }
    FileDescriptor out(createExclusive(target));
    if (out.get() < 0) {
        return errno;
    }
    RemoveOnExit cleanup;
    cleanup.watch(target);
    std::vector<uint8_t> buffer(1 << 16);
    for (;;) {
        ssize_t count = ::read(in.get(), buffer.data(), buffer.size());
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (count == 0) {
            break;
        }
        if (int error = writeAll(out.get(), buffer.data(), static_cast<size_t>(count)); error != 0) {
            return error;
        }
    }
    ::fchmod(out.get(), documentMode());
    if (::fsync(out.get()) != 0) {
        return errno;
    }
    if (int error = out.close(); error != 0) {
        return error;
    }
    cleanup.watch({});
    return 0;
}

}  // namespace

// The accepted types, in the order open panels offer them. The desktop entry and the AppStream metadata
// list the same MIME types; a test holds them to this table.
namespace {

struct AcceptedType {
    const char* extension;
    const char* mimeType;  // nullptr where the type before it covers the extension
    bool video;
};

constexpr AcceptedType kAcceptedTypes[] = {
    {"png", "image/png", false},      {"jpg", "image/jpeg", false},
    {"jpeg", nullptr, false},         {"heic", "image/heic", false},
    {"tif", "image/tiff", false},     {"tiff", nullptr, false},
    {"bmp", "image/bmp", false},      {"webp", "image/webp", false},
    {"avif", "image/avif", false},    {"gif", "image/gif", false},
    {"apng", "image/apng", false},    {"mp4", "video/mp4", true},
    {"mov", "video/quicktime", true}, {"m4v", "video/x-m4v", true},
    {"webm", "video/webm", true},     {"mkv", "video/x-matroska", true},
    {"avi", "video/x-msvideo", true}, {"ts", "video/mp2t", true},
    {"mts", nullptr, true},           {"m2ts", nullptr, true},
    {"3gp", "video/3gpp", true},      {"ogv", "video/ogg", true},
};

}  // namespace

const std::unordered_set<std::string>& videoExtensions() {
    static const std::unordered_set<std::string> extensions = [] {
        std::unordered_set<std::string> all;
        for (const AcceptedType& type : kAcceptedTypes) {
            if (type.video) {
                all.insert(type.extension);
            }
        }
        return all;
    }();
    return extensions;
}

const std::vector<std::string>& imageExtensions() {
    static const std::vector<std::string> extensions = [] {
        std::vector<std::string> all;
        for (const AcceptedType& type : kAcceptedTypes) {
            if (!type.video) {
                all.emplace_back(type.extension);
            }
        }
        return all;
    }();
    return extensions;
}

const std::unordered_set<std::string>& animatedImageExtensions() {
    static const std::unordered_set<std::string> extensions{"gif", "webp", "png", "apng"};
    return extensions;
}

const std::vector<std::string>& acceptedExtensions() {
    static const std::vector<std::string> extensions = [] {
        std::vector<std::string> all;
        for (const AcceptedType& type : kAcceptedTypes) {
            all.emplace_back(type.extension);
        }
        return all;
    }();
    return extensions;
}

const std::vector<std::string>& acceptedMimeTypes() {
    static const std::vector<std::string> types = [] {
        std::vector<std::string> all;
        for (const AcceptedType& type : kAcceptedTypes) {
            if (type.mimeType != nullptr) {
                all.emplace_back(type.mimeType);
            }
        }
        return all;
    }();
    return types;
}

std::optional<std::string> whyUnreadable(const std::filesystem::path& file) {
    FileDescriptor in(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (in.get() < 0) {
        return systemText(errno);
    }
    return std::nullopt;
}

std::filesystem::path stagedFile(const std::filesystem::path& destination) {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error) {
        throw PlatformError(error.message());
    }
    std::string name = "orvi-" + Uuid::make().text();
    if (std::string extension = destination.extension().string(); extension.size() > 1) {
        name += extension;
    }
    return folder / name;
}

int moveWithoutReplacing(const std::filesystem::path& source, const std::filesystem::path& target) {
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    // Some FUSE, network and phone mounts answer EPERM where they mean "not supported".
    if (errno != EINVAL && errno != ENOSYS && errno != EPERM && errno != EOPNOTSUPP) {
        return errno;
    }
    // The file system cannot rename without replacing; a hard link never replaces either.
    if (::link(source.c_str(), target.c_str()) == 0) {
        ::unlink(source.c_str());
        return 0;
    }
    if (errno != EPERM && errno != ENOSYS && errno != EOPNOTSUPP) {
        return errno;
    }
    // Nor links: the final name is created exclusively and written, which still replaces nothing.
    if (int error = copyIntoNewFile(source, target); error != 0) {
        return error;
    }
    ::unlink(source.c_str());
    return 0;
}

std::filesystem::path installOutput(const std::filesystem::path& staged,
                                    const std::filesystem::path& destination, const MoveAttempt& move) {
    const std::filesystem::path folder = destination.parent_path();
    const std::string stem = destination.stem().string();
    const std::string extension = destination.extension().string();
    checkCancellation();

    // Kept open so that the installed file's mode is set on the file itself, whatever its name by then.
    FileDescriptor stagedFd(::open(staged.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    std::filesystem::path source = staged;
    RemoveOnExit partial;
    for (int n = 1;; ++n) {
        const std::filesystem::path target =
            n == 1 ? destination : folder / (stem + " " + std::to_string(n) + extension);
        struct stat moved {};
        ::lstat(source.c_str(), &moved);
        int error = move(source, target);
        if (error == EXDEV && source == staged && stagedFd.get() >= 0) {
            source = copyIntoFolder(stagedFd.get(), folder, partial);
            ::lstat(source.c_str(), &moved);
            error = move(source, target);
        }
        if (error == 0) {
            if (cancellationRequested()) {
                // Asked to stop while the move ran: a cancelled save leaves nothing behind, so the file
                // just put there goes again (only the very file moved, never one that replaced it since).
                if (sameFile(target, moved)) {
                    ::unlink(target.c_str());
                }
                throw TaskCancelled();
            }
            if (source == staged) {
                if (stagedFd.get() >= 0) {
                    ::fchmod(stagedFd.get(), documentMode());
                }
            } else {
                ::unlink(staged.c_str());
            }
            return target;
        }
        if (error != EEXIST && !somethingAt(target)) {
            throwSystemError(error);
        }
        if (n == kMaxNameTries) {
            throw ToolError("Couldn’t find an unused filename in the selected folder.");
        }
        checkCancellation();
    }
}

std::filesystem::path installOutput(const std::filesystem::path& staged,
                                    const std::filesystem::path& destination) {
    return installOutput(staged, destination, moveWithoutReplacing);
}

std::filesystem::path publish(std::span<const uint8_t> bytes, const std::filesystem::path& destination) {
    std::filesystem::path staged;
    FileDescriptor out;
    try {
        staged = stagedFile(destination);
        out.reset(createExclusive(staged));
    } catch (const PlatformError&) {
        errno = ENOENT;
    }
    if (out.get() < 0 && (errno == ENOENT || errno == ENOTDIR)) {
        // No temporary folder: stage beside the destination, hidden, as a copy across file systems does.
        staged = destination.parent_path() / (".orvi-" + Uuid::make().text() + ".part");
        out.reset(createExclusive(staged));
    }
    if (out.get() < 0) {
        throwSystemError(errno);
    }
    RemoveOnExit cleanup;
    {
        cleanup.watch(staged);
        int error = writeAll(out.get(), bytes.data(), bytes.size());
        int closeError = out.close();
        if (error == 0) {
            error = closeError;
        }
        if (error != 0) {
            throwSystemError(error);
        }
    }
    return installOutput(staged, destination);
}
