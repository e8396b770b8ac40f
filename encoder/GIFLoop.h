// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How often the animation plays.
enum class GIFLoop {
    none,      // once; no looping extension
    count,     // a repetition count, clamped to 1...99 in the file
    infinite,  // forever (loop count 0)
};
