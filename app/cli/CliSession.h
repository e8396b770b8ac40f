// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/cli/CliArguments.h"
#include "media/GIFMedia.h"
#include "core/Observers.h"
#include "core/Uuid.h"

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string_view>

class Dispatcher;
class ToolView;
class Workbench;

// One run of the command line over an editor: imports the files, applies the options through the
// editor's commands, then exports (or estimates) and tells how it went. It keeps no rule of its own:
// what is written, and every message, is the editor's and the workbench's. Interface thread only.
class CliSession {
public:
    // Exit statuses.
    static constexpr int written = 0;
    static constexpr int nothingWritten = 1;
    static constexpr int usageError = 2;
    static constexpr int writtenWithFailures = 3;
    // Not an exit status: the export of a document whose clips were imported without previews failed,
    // and the run is to be made again with them. A clip damaged part-way then fails its import, which
    // reports it and leaves it out, as the window does, instead of failing the whole export.
    static constexpr int againWithPreviews = -1;

    // `finish` receives the exit status once, when the run is over. The progress bar is drawn on `err`
    // only with `showProgress`.
    // `previews` is what the import decodes of a clip; an estimate needs ClipPreviews::every.
    CliSession(CliArguments arguments, GIFMedia::ClipPreviews previews, ToolView& editor,
               Workbench& workbench, Dispatcher& dispatcher, std::ostream& out, std::ostream& err,
               bool showProgress, std::function<void(int)> finish);
    CliSession(const CliSession&) = delete;
    CliSession& operator=(const CliSession&) = delete;

    // Starts the import; everything after follows from the workbench's and the editor's changes.
    void start();

    // A piece of utility work (the estimate's encode) has ended, after it posted its outcome.
    void utilityWorkEnded();

    // The run was told to stop (a termination signal): prints one line, cancels the running job and
    // ends with `status` once it has stopped, printing nothing more but the path of a file that was
    // already written.
    void interrupt(int status);

private:
    bool partGiven() const noexcept { return arguments_.start || arguments_.length || arguments_.end; }
    enum class Phase { idle, importing, fitting, exporting, estimating, over };

    void workbenchChanged();
    void editorChanged();
    void jobEnded();
    void applyOptions();
    void startFit();
    void fitEnded();
    void carryOn();
    void startExport();
    void startEstimate();
    void selectAll();
    void drawProgress();
    void clearProgress();
    void end(int status);
    // With --timings: "NAME SECONDS s" on `err` for the phase that just ended; the next one starts.
    void timed(std::string_view name);

    CliArguments arguments_;
    GIFMedia::ClipPreviews previews_;
    ToolView& editor_;
    Workbench& workbench_;
    Dispatcher& dispatcher_;
    std::ostream& out_;
    std::ostream& err_;
    bool showProgress_;
    std::function<void(int)> finish_;

    Phase phase_ = Phase::idle;
    bool wasBusy_ = false;
    bool someFailed_ = false;
    bool progressShown_ = false;
    std::optional<int> interrupted_;  // the exit status a termination signal asked for
    std::optional<Uuid> lastSheet_;
    std::chrono::steady_clock::time_point phaseStart_;
    Subscription workbenchWatch_;
    Subscription editorWatch_;
};
