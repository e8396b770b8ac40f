// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/CliSession.h"

#include "app/cli/ProgressLine.h"
#include "editor/ByteCount.h"
#include "editor/FitUnder.h"
#include "editor/Presets.h"
#include "editor/SRGBColor.h"
#include "editor/ToolView.h"
#include "media/GIFMedia.h"
#include "platform/Dispatcher.h"
#include "core/Workbench.h"

#include <algorithm>
#include <iomanip>
#include <string>
#include <utility>

namespace {

// What an estimate that ended without a result reads as; the editor keeps the reason to itself.
const std::string estimateFailed = "Couldn’t estimate the size of the GIF.";

// The encoder's answer for an empty document, which the estimate never asks for.
const std::string noFrames = "Add a frame before exporting.";

// Why a job the editor should have started did not start; not expected with a fresh workbench.
const std::string notStarted = "Couldn’t start the work: another job is running.";

// An export that ended without its result: only a cancelled one does, and nothing was written.
const std::string notWritten = "Nothing was written.";

// The settings a fit chose, on one line: "Fitted under 10 MB: 480 × 270, dithering off, smaller file on,
// clips at 15 fps, quality Compact; about 9.1 MB".
std::string fitLine(int64_t limit, const ToolView& editor, const FitUnder::Outcome& fit) {
    const GIFOptions& o = editor.options();
    std::string line = "Fitted under " + formatByteCount(limit) + ": " + std::to_string(o.width) + " × " +
                       std::to_string(o.height) + ", dithering " + (o.dither ? "on" : "off") +
                       ", smaller file " + (o.smaller ? "on" : "off");
    const auto clip = std::find_if(editor.frames().begin(), editor.frames().end(),
                                   [](const GIFFrame& frame) { return frame.time.has_value(); });
    if (fit.settings.clipRate) {
        line += ", clips at " + std::to_string(*fit.settings.clipRate) + " fps";
    } else if (clip != editor.frames().end()) {
        line += ", clips at " + std::to_string(clip->time->timescale) + " fps";
    }
    return line + ", quality " + std::string(label(o.quality)) + "; about " + formatByteCount(fit.estimate);
}

// The one line a termination signal gets; the run then ends as soon as its job has stopped.
const std::string cancelled = "Cancelled.";

void commitField(ToolView& editor, std::string_view label, double value) {
    if (const FrameField* field = frameField(label)) {
        editor.field(field->label, field->member, field->lower, field->upper, value);
    }
}

// The import's report, with a hint after each clip refused for its length: the command line can take a
// part of it.
std::string withPartHint(std::string detail) {
    static const std::string tooLong = "Video clips must be 30 seconds or shorter.";
    static const std::string hint = " Hint: use --start and --length to take a part.";
    for (size_t at = detail.find(tooLong); at != std::string::npos; at = detail.find(tooLong, at)) {
        at += tooLong.size();
        if (at == detail.size() || detail[at] == '\n') {
            detail.insert(at, hint);
            at += hint.size();
        }
    }
    return detail;
}

}  // namespace

CliSession::CliSession(CliArguments arguments, GIFMedia::ClipPreviews previews, ToolView& editor,
                       Workbench& workbench, Dispatcher& dispatcher, std::ostream& out, std::ostream& err,
                       bool showProgress, std::function<void(int)> finish)
    : arguments_(std::move(arguments)),
      previews_(previews),
      editor_(editor),
      workbench_(workbench),
      dispatcher_(dispatcher),
      out_(out),
      err_(err),
      showProgress_(showProgress),
      finish_(std::move(finish)) {}

void CliSession::start() {
    workbenchWatch_ = workbench_.observers().subscribe([this] { workbenchChanged(); });
    editorWatch_ = editor_.observers().subscribe([this] { editorChanged(); });

    // Import settings come first: the frames of a clip and the canvas size are decided while importing.
    if (arguments_.fps) {
        editor_.setFps(*arguments_.fps);
    }
    if (arguments_.sizing) {
        editor_.setSizing(*arguments_.sizing);
    }
    editor_.setClipPreviews(previews_);
    if (arguments_.start || arguments_.length || arguments_.end) {
        GIFMedia::ClipPart part;
        if (arguments_.start) {
            part.start = *arguments_.start;
        }
        part.length = arguments_.length;
        if (arguments_.end) {
            part.length = arguments_.end->seconds() - part.start.seconds();
        }
        editor_.setClipPart(part);
    }
    phase_ = Phase::importing;
    phaseStart_ = std::chrono::steady_clock::now();
    editor_.importFiles(arguments_.inputs);
    if (!workbench_.busy()) {
        err_ << notStarted << '\n';
        end(nothingWritten);
    }
}

void CliSession::workbenchChanged() {
    if (phase_ == Phase::over) {
        return;
    }
    drawProgress();

    const auto& sheet = workbench_.sheet();
    if (sheet && sheet->id != lastSheet_ && !sheet->working) {
        lastSheet_ = sheet->id;
        if (sheet->title == Workbench::failureTitle) {
            clearProgress();
            if (interrupted_) {
                end(*interrupted_);
                return;
            }
            const auto& frames = editor_.frames();
            if (phase_ == Phase::exporting && previews_ == GIFMedia::ClipPreviews::ends &&
                std::any_of(frames.begin(), frames.end(), [](const GIFFrame& frame) { return frame.time; })) {
                end(againWithPreviews);
                return;
            }
            err_ << sheet->detail << '\n';
            end(nothingWritten);
            return;
        }
        if (phase_ == Phase::fitting && !interrupted_) {
            // The fit's only report: even the smallest settings are over the limit.
            clearProgress();
            err_ << sheet->title << '\n';
            end(nothingWritten);
            return;
        }
        if (phase_ == Phase::importing && !interrupted_) {
            // The import's only report lists the files that could not be read, a line each.
            clearProgress();
            err_ << sheet->title << '\n'
                 << (partGiven() ? sheet->detail : withPartHint(sheet->detail)) << '\n';
            someFailed_ = true;
        } else if (phase_ == Phase::exporting && editor_.output()) {
            clearProgress();
            timed("export");
            out_ << editor_.output()->string() << '\n';
            end(someFailed_ ? writtenWithFailures : written);
            return;
        }
    }

    const bool busy = workbench_.busy();
    if (wasBusy_ && !busy) {
        clearProgress();
        // The job's finishing step runs right after this notification; carry on once it has.
        dispatcher_.post([this] { jobEnded(); });
    }
    wasBusy_ = busy;
}

void CliSession::editorChanged() {
    if (phase_ != Phase::estimating || !editor_.estimate()) {
        return;
    }
    timed("estimate");
    const ToolView::EstimateDisplay display = editor_.estimateDisplay();
    out_ << display.text << " (" << *editor_.estimate() << " bytes)\n";
    if (display.warning) {
        err_ << ToolView::sizeWarningText << '\n';
    }
    end(someFailed_ ? writtenWithFailures : written);
}

void CliSession::utilityWorkEnded() {
    if (phase_ == Phase::estimating && !editor_.estimate()) {
        err_ << estimateFailed << '\n';
        end(nothingWritten);
    }
}

void CliSession::interrupt(int status) {
    if (phase_ == Phase::over || interrupted_) {
        return;
    }
    interrupted_ = status;
    // The job is asked to stop before the line goes out: whatever follows the line sees the request.
    const bool busy = workbench_.busy();
    if (busy) {
        workbench_.cancelJob();
    }
    clearProgress();
    err_ << cancelled << '\n' << std::flush;
    if (!busy) {
        end(status);
    }
}

void CliSession::jobEnded() {
    if (interrupted_) {
        end(*interrupted_);
        return;
    }
    switch (phase_) {
        case Phase::importing:
            timed("import");
            if (arguments_.timings && previews_ == GIFMedia::ClipPreviews::every) {
                // What the import keeps of its clips' decoded pictures for the estimate.
                err_ << "kept " << std::fixed << std::setprecision(1)
                     << static_cast<double>(GIFMedia::keptBudget().used()) / 1e6 << " MB\n";
                err_.unsetf(std::ios::floatfield);
            }
            applyOptions();
            if (arguments_.maxSize) {
                startFit();
            } else {
                carryOn();
            }
            break;
        case Phase::fitting:
            fitEnded();
            break;
        case Phase::exporting:
            err_ << notWritten << '\n';
            end(nothingWritten);
            break;
        default:
            break;
    }
}

void CliSession::applyOptions() {
    const CliArguments& a = arguments_;
    // The preset first, so that the options given with it refine it.
    if (a.preset) {
        editor_.applyPreset(*a.preset);
    }
    if (a.ratio) {
        editor_.setRatio(*a.ratio);
    }
    if (a.width && a.height) {
        editor_.setLocked(false);
    }
    if (a.width) {
        editor_.setWidth(*a.width);
    }
    if (a.height) {
        editor_.setHeight(*a.height);
    }

    // Frame layout through the "Selected frames" card with every frame selected, once the canvas size
    // is final: alignment depends on it.
    if ((a.fit || a.scale || a.align) && editor_.hasFrames()) {
        selectAll();
        if (a.fit) {
            editor_.chooseFit(*a.fit);
        }
        if (a.scale) {
            commitField(editor_, "Scale %", *a.scale);
        }
        if (a.align) {
            editor_.align(*a.align);
        }
    }
    if (a.duration) {
        bool first = true;
        for (const GIFFrame& frame : std::vector<GIFFrame>(editor_.frames())) {
            if (!frame.time) {
                editor_.select(frame.id, false, !first);
                first = false;
            }
        }
        if (!first) {
            commitField(editor_, "Frame seconds", *a.duration);
        }
    }

    if (a.speed) {
        editor_.setSpeed(*a.speed);
    }
    if (a.loop) {
        editor_.setLoop(*a.loop);
    }
    if (a.repeats) {
        editor_.commitRepeats(*a.repeats);
    }
    if (a.quality) {
        editor_.setQuality(*a.quality);
    }
    if (a.dither) {
        editor_.setDither(true);
    }
    if (a.smaller) {
        editor_.setSmaller(true);
    }
    if (a.lossy) {
        editor_.setLossy(*a.lossy);
    }
    if (a.background) {
        editor_.setTransparent(false);
        const RGB c = *a.background;
        editor_.setBackground(SRGBColor{static_cast<double>(c.r) / 255.0, static_cast<double>(c.g) / 255.0,
                                        static_cast<double>(c.b) / 255.0});
    }
}

void CliSession::selectAll() {
    const std::vector<GIFFrame>& frames = editor_.frames();
    editor_.select(frames.front().id);
    if (frames.size() > 1) {
        editor_.select(frames.back().id, true);
    }
}

void CliSession::carryOn() {
    if (arguments_.estimate) {
        startEstimate();
    } else {
        startExport();
    }
}

void CliSession::startFit() {
    phase_ = Phase::fitting;
    if (!editor_.hasFrames()) {
        err_ << noFrames << '\n';
        end(nothingWritten);
        return;
    }
    editor_.fitUnder(*arguments_.maxSize);
    if (!workbench_.busy()) {
        err_ << notStarted << '\n';
        end(nothingWritten);
    }
}

void CliSession::fitEnded() {
    const auto& fit = editor_.lastFit();
    if (!editor_.limit() || !fit) {
        err_ << notWritten << '\n';
        end(nothingWritten);
        return;
    }
    timed("fit");
    if (arguments_.timings) {
        err_ << "estimates " << fit->estimates << '\n';
    }
    out_ << fitLine(*editor_.limit(), editor_, *fit) << '\n';
    carryOn();
}

void CliSession::startExport() {
    phase_ = Phase::exporting;
    editor_.exportGIF(false);
    if (!workbench_.busy() && phase_ == Phase::exporting) {
        err_ << notStarted << '\n';
        end(nothingWritten);
    }
}

void CliSession::startEstimate() {
    phase_ = Phase::estimating;
    if (!editor_.hasFrames()) {
        err_ << noFrames << '\n';
        end(nothingWritten);
        return;
    }
    // Nothing is edited here, so there is no burst of changes to wait out.
    editor_.restartEstimate(false);
}

void CliSession::drawProgress() {
    const auto& sheet = workbench_.sheet();
    if (!showProgress_ || interrupted_ || !sheet || !sheet->working) {
        return;
    }
    err_ << '\r' << progressLine(workbench_.progress(), workbench_.message()) << "\x1b[K" << std::flush;
    progressShown_ = true;
}

void CliSession::clearProgress() {
    if (progressShown_) {
        err_ << "\r\x1b[K" << std::flush;
        progressShown_ = false;
    }
}

void CliSession::timed(std::string_view name) {
    const auto now = std::chrono::steady_clock::now();
    if (arguments_.timings) {
        err_ << name << ' ' << std::fixed << std::setprecision(3)
             << std::chrono::duration<double>(now - phaseStart_).count() << " s\n";
        err_.unsetf(std::ios::floatfield);
    }
    phaseStart_ = now;
}

void CliSession::end(int status) {
    if (phase_ == Phase::over) {
        return;
    }
    phase_ = Phase::over;
    if (interrupted_) {
        status = *interrupted_;
    }
    clearProgress();
    out_.flush();
    err_.flush();
    workbenchWatch_.reset();
    editorWatch_.reset();
    finish_(status);
}
