// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <functional>

// Seams of the file helpers for tests; the program itself calls only FileHelpers.h.

// One attempt to move `source` to `target` without replacing anything there: 0 when moved, else the
// errno value (EEXIST when the name is taken, EXDEV when the two lie on different file systems).
using MoveAttempt =
    std::function<int(const std::filesystem::path& source, const std::filesystem::path& target)>;

// The system's move that never replaces: renameat2 with RENAME_NOREPLACE; on file systems without it
// link + unlink; without links either, a copy into the target created exclusively (removed again on any
// failure), then unlink. Same contract as MoveAttempt.
int moveWithoutReplacing(const std::filesystem::path& source, const std::filesystem::path& target);

// installOutput with every move attempt made by `move`; the same names, limits and errors.
std::filesystem::path installOutput(const std::filesystem::path& staged,
                                    const std::filesystem::path& destination, const MoveAttempt& move);
