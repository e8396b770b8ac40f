// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Workbench.h"

#include "encoder/Cancellation.h"
#include "platform/Background.h"
#include "platform/Desktop.h"
#include "platform/Dispatcher.h"
#include "core/FileHelpers.h"

#include <exception>

namespace {

// What a failure that carries no description of its own reads as.
const std::string unknownFailure = "An unknown error occurred.";

WorkSheet makeSheet(const std::string& title, const std::string& detail, bool working,
                    const std::string& actionTitle = {}, std::function<void()> action = {}) {
    WorkSheet sheet;
    sheet.title = title;
    sheet.detail = detail;
    sheet.working = working;
    sheet.actionTitle = actionTitle;
    sheet.action = std::move(action);
    return sheet;
}

}  // namespace

Workbench::Workbench(Dispatcher& dispatcher, Background& background, FilePanels& panels)
    : dispatcher_(dispatcher),
      background_(background),
      panels_(panels),
      alive_(std::make_shared<bool>(true)) {}

Workbench::~Workbench() {
    *alive_ = false;
    // A job still running has nobody left to report to; let it stop at its next check.
    cancelJob();
}

void Workbench::start(const std::string& title, Job job) {
    if (busy()) {
        return;
    }
    progress_ = std::nullopt;
    message_.clear();

    std::stop_source stop;
    cancel_ = [stop]() mutable { stop.request_stop(); };
    sheet_ = makeSheet(title, {}, true);
    observers_.notify();

    // The background side touches only the dispatcher and the alive flag; everything else is read and
    // written by the tasks it posts, on the interface thread, after checking that the workbench lives.
    Dispatcher& dispatcher = dispatcher_;
    const std::shared_ptr<bool> alive = alive_;
    ProgressReporter reporter = [&dispatcher, alive, this](std::optional<double> fraction,
                                                           const std::string& text) {
        dispatcher.post([alive, this, fraction, text] {
            if (!*alive) {
                return;
            }
            progress_ = fraction;
            message_ = text;
            observers_.notify();
        });
    };

    background_.run(Background::Priority::userInitiated, [job = std::move(job), token = stop.get_token(),
                                                          reporter = std::move(reporter), &dispatcher, alive,
                                                          this]() mutable {
        std::function<void()> finish;
        bool cancelled = false;
        std::optional<std::string> failure;
        {
            CancellationScope scope(token);
            try {
                finish = job(reporter);
            } catch (const TaskCancelled&) {
                cancelled = true;
            } catch (const std::exception& error) {
                failure = error.what();
            } catch (...) {
                failure = unknownFailure;
            }
        }
        // Drop the job (and what it captured) here rather than on whichever thread frees the closure.
        job = nullptr;
        dispatcher.post([alive, this, finish = std::move(finish), cancelled, failure = std::move(failure)] {
            if (!*alive) {
                return;
            }
            cancel_ = nullptr;
            sheet_ = std::nullopt;
            observers_.notify();
            if (failure) {
                report(std::string(failureTitle), *failure);
            } else if (!cancelled && finish) {
                finish();
            }
        });
    });
}

void Workbench::report(const std::string& title, const std::string& detail) {
    sheet_ = makeSheet(title, detail, false);
    observers_.notify();
}

void Workbench::confirm(const std::string& title, const std::string& detail, const std::string& actionTitle,
                        std::function<void()> action) {
    sheet_ = makeSheet(title, detail, false, actionTitle, std::move(action));
    observers_.notify();
}

void Workbench::pick() {
    if (busy()) {
        return;
    }
    if (auto files = panels_.chooseFiles(acceptedExtensions()); files && !files->empty()) {
        open(*files);
    }
}

std::optional<std::vector<std::filesystem::path>> Workbench::pickURLs() {
    if (busy()) {
        return std::nullopt;
    }
    return panels_.chooseFiles(acceptedExtensions());
}

void Workbench::open(const std::vector<std::filesystem::path>& files) {
    if (openHandler_) {
        // A copy, so that the handler may register another one while it runs.
        auto handler = openHandler_;
        handler(files);
    } else {
        pending_.insert(pending_.end(), files.begin(), files.end());
    }
}

void Workbench::registerOpen(std::function<void(const std::vector<std::filesystem::path>&)> handler) {
    openHandler_ = handler;
    const std::vector<std::filesystem::path> backlog = std::exchange(pending_, {});
    if (!backlog.empty() && handler) {
        handler(backlog);
    }
}

void Workbench::cancelJob() {
    if (cancel_) {
        cancel_();
    }
}

void Workbench::dismissSheet() {
    // The progress sheet closes only when its job ends.
    if (!sheet_ || sheet_->working) {
        return;
    }
    sheet_ = std::nullopt;
    observers_.notify();
}

void Workbench::runSheetAction() {
    if (!sheet_ || sheet_->working) {
        return;
    }
    std::function<void()> action = std::move(sheet_->action);
    sheet_ = std::nullopt;
    observers_.notify();
    if (action) {
        // After the sheet is gone, so that the action may show a sheet of its own.
        dispatcher_.post([alive = alive_, action = std::move(action)] {
            if (*alive) {
                action();
            }
        });
    }
}
