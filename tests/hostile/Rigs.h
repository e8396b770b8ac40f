// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/EditorServices.h"
#include "editor/ToolView.h"
#include "media/GIFMedia.h"
#include "platform/PlatformError.h"
#include "core/ToolError.h"
#include "core/Workbench.h"
#include "tests/hostile/Watchdog.h"
#include "tests/media/integration/RealServices.h"
#include "tests/support/Fakes.h"

// The editor over the program's real decoders, canvas and file helpers, with manual threads and fake
// desktop services. Held by a shared pointer so that a job abandoned by the watchdog keeps it alive.
struct RealEditor : FakeDesktop {
    RealServices real;
    Workbench workbench{dispatcher, background, panels};
    EditorServices services = editorServices(real.services);
    ToolView editor{workbench, services};

    static std::shared_ptr<RealEditor> make() { return std::make_shared<RealEditor>(); }
};

// Runs the rig's background jobs, each under the watchdog, and what they post, until nothing is left;
// false when a job hung.
inline bool settle(const std::shared_ptr<RealEditor>& rig, const std::string& what) {
    for (;;) {
        rig->dispatcher.runAll();
        if (rig->background.queued() == 0) {
            return true;
        }
        if (!finishes<bool>([rig] { return rig->background.runNext(); }, what)) {
            return false;
        }
    }
}

// How one load ended.
struct Outcome {
    enum class Kind { loaded, refused, platformError, otherError } kind = Kind::loaded;
    std::string text;  // the error's description
    std::vector<GIFFrame> frames;
};

// GIFMedia::load of `file` with the real services, under the watchdog; nothing when it hung.
inline std::optional<Outcome> loadOutcome(const std::shared_ptr<RealServices>& real,
                                          const std::filesystem::path& file, int32_t fps,
                                          const std::string& what) {
    return finishes<Outcome>(
        [real, file, fps] {
            Outcome outcome;
            try {
                outcome.frames = GIFMedia::load(real->services, file, fps);
            } catch (const ToolError& error) {
                outcome = {Outcome::Kind::refused, error.message(), {}};
            } catch (const PlatformError& error) {
                outcome = {Outcome::Kind::platformError, error.what(), {}};
            } catch (const std::exception& error) {
                outcome = {Outcome::Kind::otherError, std::string("std::exception: ") + error.what(), {}};
            } catch (...) {
                outcome = {Outcome::Kind::otherError, "a non-standard exception", {}};
            }
            return outcome;
        },
        what);
}
