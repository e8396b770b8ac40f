// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Observers.h"
#include "core/Progress.h"
#include "core/Uuid.h"

class Background;
class Dispatcher;
class FilePanels;

// The sheet the workspace window shows: a job's progress, a report, or a confirmation with an action.
struct WorkSheet {
    Uuid id = Uuid::make();
    std::string title;
    std::string detail;
    bool working = false;
    std::string actionTitle;
    std::function<void()> action;  // empty: no extra button
};

// The one job runner of the application: runs at most one long operation at a time on a background
// thread, shows its progress and outcome as sheets, and hands opened files to the editor. Interface
// thread only, except the progress reporter handed to a job.
class Workbench {
public:
    // The title of the report that a failed job ends in.
    static constexpr std::string_view failureTitle = "Couldn’t finish";

    Workbench(Dispatcher& dispatcher, Background& background, FilePanels& panels);
    ~Workbench();
    Workbench(const Workbench&) = delete;
    Workbench& operator=(const Workbench&) = delete;

    // Runs `operation(progress)` as a job titled `title`, unless one runs already (then nothing
    // happens). On the interface thread afterwards: `finished(result)` on success; nothing when the
    // job was cancelled; otherwise a "Couldn’t finish" report with the error's description.
    template <typename Operation, typename Finished>
    void perform(const std::string& title, Operation operation, Finished finished);

    // Shows a finished sheet without an action, replacing any sheet.
    void report(const std::string& title, const std::string& detail);

    // Shows a finished sheet with an extra button titled `actionTitle` that runs `action`.
    void confirm(const std::string& title, const std::string& detail, const std::string& actionTitle,
                 std::function<void()> action);

    // Whether a job runs.
    bool busy() const noexcept { return static_cast<bool>(cancel_); }

    // Shows the open panel unless busy; the chosen files go to the open handler (or wait for it).
    void pick();

    // Shows the open panel unless busy; the chosen files, or nothing when cancelled or busy.
    std::optional<std::vector<std::filesystem::path>> pickURLs();

    // Hands files to the open handler, or keeps them until one registers. Does not look at busy.
    void open(const std::vector<std::filesystem::path>& files);

    // Makes `handler` the open handler and delivers, in one call, every file that waited for it.
    void registerOpen(std::function<void(const std::vector<std::filesystem::path>&)> handler);

    // Requests cancellation of the running job; it ends at its next cancellation check.
    void cancelJob();

    // The sheet's buttons: close it; or close it and then run its action.
    void dismissSheet();
    void runSheetAction();

    const std::optional<WorkSheet>& sheet() const noexcept { return sheet_; }
    const std::string& message() const noexcept { return message_; }
    std::optional<double> progress() const noexcept { return progress_; }
    const std::vector<std::filesystem::path>& pending() const noexcept { return pending_; }

    // Notified after every change of sheet, message, progress or busy.
    Observers& observers() noexcept { return observers_; }

private:
    // Runs on the background thread; returns what to run on the interface thread on success.
    using Job = std::function<std::function<void()>(const ProgressReporter&)>;
    void start(const std::string& title, Job job);

    Dispatcher& dispatcher_;
    Background& background_;
    FilePanels& panels_;
    std::optional<WorkSheet> sheet_;
    std::string message_;
    std::optional<double> progress_;
    std::function<void(const std::vector<std::filesystem::path>&)> openHandler_;
    std::vector<std::filesystem::path> pending_;
    std::function<void()> cancel_;
    std::shared_ptr<bool> alive_;  // lets late callbacks see that the workbench is gone
    Observers observers_;
};

template <typename Operation, typename Finished>
void Workbench::perform(const std::string& title, Operation operation, Finished finished) {
    start(title, [operation = std::move(operation),
                  finished = std::move(finished)](const ProgressReporter& progress) mutable {
        auto result = operation(progress);
        return std::function<void()>(
            [finished, result = std::move(result)]() mutable { finished(std::move(result)); });
    });
}
