// SPDX-License-Identifier: GPL-3.0-or-later
// Import and export: the two flows that move files across the editor's border, each as a workbench job.

#include "editor/ToolView.h"

#include "editor/FitUnder.h"
#include "encoder/Cancellation.h"
#include "media/GIFMedia.h"
#include "media/SizeEstimate.h"
#include "platform/Desktop.h"
#include "core/FileHelpers.h"
#include "core/PrivateFiles.h"
#include "core/Workbench.h"
#include "platform/Background.h"
#include "platform/Dispatcher.h"
#include "platform/VideoDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <optional>
#include <system_error>
#include <utility>

namespace {

const std::string importTitle = "Preparing frames";
const std::string importFailureTitle = "Some files couldn’t be opened";
const std::string exportTitle = "Encoding GIF";
const std::string tooLongText = "Video clips must be 30 seconds or shorter.";
// In seconds. A clip shorter than this is offered at its full length instead.
constexpr double defaultPartLength = 10;
constexpr int64_t partPictureBox = 320;
const std::string suggestedSaveName = "Animation.gif";
const std::string clipboardPrefix(ToolView::copyPrefix);
const std::string copiedTitle = "GIF copied";
const std::string copiedDetail = "You can now paste the animation into another app.";
const std::string savedTitle = "GIF saved";
const std::string revealTitle = "Show in Folder";
const std::string revealFailedTitle = "Couldn’t show the folder";

// What the import job hands back. Either longClips is filled and the other two are empty, because
// the job returned before reading any file, or longClips is empty and the other two describe the
// finished read.
struct Imported {
    std::vector<GIFFrame> frames;
    std::vector<std::string> failures;                 // "name: description"
    std::vector<std::pair<size_t, double>> longClips;  // measured clips over 30 s: index and length
};

// The height has a meaning only when width is set. The bytes are kept beside the path because the
// clipboard takes both.
struct Exported {
    std::filesystem::path url;
    std::vector<uint8_t> bytes;
    std::optional<int64_t> width;  // set when the file was made at another width to stay under the limit
    int64_t height = 0;
};

std::string joinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        if (!text.empty()) {
            text += '\n';
        }
        text += line;
    }
    return text;
}

}  // namespace

// The handler stays with the workbench and holds a plain this, so it checks the shared flag before
// it calls into the view.
void ToolView::registerWithWorkbench() {
    workbench_.registerOpen([this, alive = alive_](const std::vector<std::filesystem::path>& files) {
        if (*alive) {
            importFiles(files);
        }
    });
}

// Every file starts with the view's fixed part, if there is one, and unskipped. Long clips are
// measured only when the view asks for parts and no fixed part is set, since a fixed part already
// answers the question.
void ToolView::importFiles(const std::vector<std::filesystem::path>& files) {
    if (workbench_.busy()) {
        return;
    }
    if (partPlan_) {
        // A question is open, but the window takes drops: they wait their turn instead of vanishing.
        partPlan_->arrived.insert(partPlan_->arrived.end(), files.begin(), files.end());
        return;
    }
    halt();
    std::vector<std::optional<GIFMedia::ClipPart>> parts(files.size(), clipPart_);
    runImport(files, std::move(parts), std::vector<bool>(files.size(), false), asksForParts_ && !clipPart_);
}

// An import can take two runs. A measuring run that finds long clips ends without reading
// anything; askNextPart then collects the answers and calls this again with them filled in. The
// files, parts and skipped vectors are parallel, so they must have the same length and order.
void ToolView::runImport(std::vector<std::filesystem::path> files,
                         std::vector<std::optional<GIFMedia::ClipPart>> parts, std::vector<bool> skipped,
                         bool measure) {
    const auto fps = static_cast<int32_t>(fps_);
    workbench_.perform(
        importTitle,
        [media = services_.media, files, fps, previews = clipPreviews_, parts, skipped,
         measure](const ProgressReporter& progress) {
            Imported imported;
            const size_t n = files.size();
            if (measure) {
                progress(std::nullopt, {});
                for (size_t i = 0; i < n; ++i) {
                    checkCancellation();
                    if (parts[i] || skipped[i]) {
                        continue;  // answered already
                    }
                    if (std::optional<double> length = GIFMedia::longClipLength(media, files[i])) {
                        imported.longClips.emplace_back(i, *length);
                    }
                }
                // The questions come first; the files are read once they are answered.
                if (!imported.longClips.empty()) {
                    return imported;
                }
            }
            for (size_t i = 0; i < n; ++i) {
                checkCancellation();
                const std::string fileName = files[i].filename().string();
                // A clip the user skipped is listed with the failures, so the closing report
                // explains why its frames are absent.
                if (skipped[i]) {
                    imported.failures.push_back(fileName + ": " + tooLongText);
                    continue;
                }
                // Before the first file is read there is nothing to measure: the bar shows busy.
                progress(
                    i == 0 ? std::nullopt : std::optional(static_cast<double>(i) / static_cast<double>(n)),
                    fileName);
                // A file that can't be read costs only its own frames: its message joins the
                // failures and the loop goes on. Cancellation has its own handler ahead of the
                // general one, so that it ends the job instead of becoming a line in the report.
                try {
                    std::vector<GIFFrame> frames = GIFMedia::load(media, files[i], fps, previews, parts[i]);
                    imported.frames.insert(imported.frames.end(), std::make_move_iterator(frames.begin()),
                                           std::make_move_iterator(frames.end()));
                } catch (const TaskCancelled&) {
                    // The whole import is abandoned; nothing read so far is kept.
                    throw TaskCancelled();
                } catch (const std::exception& error) {
                    imported.failures.push_back(fileName + ": " + error.what());
                }
            }
            return imported;
        },
        [this, alive = alive_, files, parts, skipped](Imported imported) {
            if (!*alive) {
                return;
            }
            if (!imported.longClips.empty()) {
                // The plan keeps the job's own vectors, so that answers can be stored under the
                // same indexes the measured clips carry. Its last member starts empty and collects
                // files that arrive while questions are open.
                partPlan_ = PartPlan{files, parts, skipped, std::move(imported.longClips), {}};
                askNextPart();
                return;
            }
            {
                // The enclosing braces end this Step before any failure is reported.
                const Step step(*this, "Import");
                frames_.insert(frames_.end(), std::make_move_iterator(imported.frames.begin()),
                               std::make_move_iterator(imported.frames.end()));
                // An existing selection is left alone. Otherwise the first frame of the whole
                // document is selected, which is the first imported one only if the document was
                // empty.
                if (selection_.empty() && !frames_.empty()) {
                    selection_ = {frames_.front().id};
                    anchor_ = frames_.front().id;
                }
                resize();
                renew();
                notify();
            }
            if (!imported.failures.empty()) {
                workbench_.report(importFailureTitle, joinLines(imported.failures));
            }
        });
    notify();
}

// Puts up the question for the clip at the front of the waiting list or, when none is left, closes
// the plan and starts the import. importPart and skipPart each take one entry off the front and
// come back here. partPlan_ must be set on entry.
void ToolView::askNextPart() {
    PartPlan& plan = *partPlan_;
    if (plan.waiting.empty()) {
        // The plan is moved out before partPlan_ is cleared, because the reference points into it
        // and must not be used afterwards. With partPlan_ empty, importFiles no longer queues new
        // files there.
        PartPlan done = std::move(plan);
        partPlan_ = std::nullopt;
        partQuestion_ = std::nullopt;
        // The question's sheet goes before the job's comes.
        notify();
        // Files opened meanwhile may hold long clips of their own: those are measured and asked about.
        const bool measure = !done.arrived.empty();
        // Adding to all three vectors keeps them parallel and leaves earlier indexes valid. The
        // new measuring pass steps over files that have a part or a skip mark, so answered clips
        // aren't asked about again.
        for (std::filesystem::path& file : done.arrived) {
            done.files.push_back(std::move(file));
            done.parts.push_back(clipPart_);
            done.skipped.push_back(false);
        }
        runImport(std::move(done.files), std::move(done.parts), std::move(done.skipped), measure);
        return;
    }
    const auto [index, length] = plan.waiting.front();
    PartQuestion question;
    question.title = "Choose a Part of " + plan.files[index].filename().string();
    question.clipLength = length;
    question.length = std::min(defaultPartLength, length);
    partQuestion_ = question;
    // A fresh id for each question lets a late picture be told apart from one for the current
    // question, even if both were asked for at the same start time.
    partQuestionId_ = Uuid::make();
    requestPartPicture();
    notify();
}

// Fetches the picture at the chosen start in the background, one request at a time. Calls made
// meanwhile return at once; when the picture arrives, its start is compared with the current one
// and a new request follows if they differ. Moving from 2 s through 3 s and 4 s to 5 s during one
// fetch thus costs one more fetch, at 5 s.
void ToolView::requestPartPicture() {
    if (!partQuestion_ || !partPlan_ || partPictureBusy_) {
        return;
    }
    partPictureBusy_ = true;
    const double start = partQuestion_->start;
    const std::filesystem::path url = partPlan_->files[partPlan_->waiting.front().first];
    // Taken by reference here so that the background work needn't reach through this, which may be
    // gone by then. The dispatcher itself must outlive that work.
    Dispatcher& dispatcher = services_.dispatcher;
    services_.background.run(
        Background::Priority::userInitiated,
        [this, media = services_.media, url, start, &dispatcher, alive = alive_, id = partQuestionId_] {
            SharedPicture picture;
            try {
                picture = withFileAccess(url, [&] {
                    std::unique_ptr<VideoSource> source = media.video.open(url);
                    source->setMaximumSize(partPictureBox, partPictureBox);
                    // The time is given in thousandths of a second: a start of 2.5 becomes 2500
                    // over 1000. importPart converts the start in the same way, so the picture
                    // shows the moment the part begins.
                    return source->picture(MediaTime{static_cast<int64_t>(std::llround(start * 1000)), 1000});
                });
            } catch (...) {
                // Without a picture the question still stands; the import says what is wrong with the clip.
            }
            // The view's members are read and written only inside this posted callback; the
            // background part works on its captured copies.
            dispatcher.post([this, alive, id, start, picture = std::move(picture)] {
                if (!*alive) {
                    return;
                }
                // Cleared before the retries below, since requestPartPicture returns at once while
                // the flag is set.
                partPictureBusy_ = false;
                // If no question is open any more, the retry stops at its own first check.
                if (!partQuestion_ || id != partQuestionId_) {
                    // The question that asked is answered; the next one asks for its own.
                    requestPartPicture();
                    return;
                }
                // Exact comparison is enough here, as the captured start is an unchanged copy of
                // the stored value.
                if (partQuestion_->start != start) {
                    requestPartPicture();
                    return;
                }
                partQuestion_->picture = picture;
                notify();
            });
        });
}

// Keeps the start early enough to leave room for the shortest part, and rounds it to whole
// milliseconds: 3.14159 becomes 3.142.
void ToolView::setPartStart(double seconds) {
    if (!partQuestion_ || !std::isfinite(seconds)) {
        return;
    }
    // Without the floor of zero, a clip shorter than the shortest part would give clamp an upper
    // bound below its lower one, which is undefined behaviour.
    const double latest = std::max(0.0, partQuestion_->clipLength - shortestPart);
    partQuestion_->start = std::round(std::clamp(seconds, 0.0, latest) * 1000) / 1000;
    requestPartPicture();
    notify();
}

// Rounds like setPartStart, but asks for no new picture, because the picture depends on the start
// alone.
void ToolView::setPartLength(double seconds) {
    if (!partQuestion_ || !std::isfinite(seconds)) {
        return;
    }
    partQuestion_->length = std::round(std::clamp(seconds, shortestPart, longestPart) * 1000) / 1000;
    notify();
}

// Stores the answer to the open question and moves on. A question is open only while its clip is
// at the front of the waiting list, so taking the front entry is valid once both checks have
// passed.
void ToolView::importPart() {
    if (!partQuestion_ || !partPlan_) {
        return;
    }
    const size_t index = partPlan_->waiting.front().first;
    GIFMedia::ClipPart part;
    part.start = MediaTime{static_cast<int64_t>(std::llround(partQuestion_->start * 1000)), 1000};
    part.length = partQuestion_->length;
    // The index counts in the plan's files, not in the waiting list: if the third file is the only
    // long one, its answer goes to parts[2].
    partPlan_->parts[index] = part;
    partPlan_->waiting.erase(partPlan_->waiting.begin());
    askNextPart();
}

void ToolView::skipPart() {
    if (!partQuestion_ || !partPlan_) {
        return;
    }
    // The mark makes runImport leave the file unread and report it as too long.
    partPlan_->skipped[partPlan_->waiting.front().first] = true;
    partPlan_->waiting.erase(partPlan_->waiting.begin());
    askNextPart();
}

std::string ToolView::partTimeText(double seconds) {
    const auto ms = static_cast<int64_t>(std::llround(std::max(0.0, seconds) * 1000));
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld.%03lld", static_cast<long long>(ms / 60000),
                  static_cast<long long>(ms / 1000 % 60), static_cast<long long>(ms % 1000));
    return text;
}

// Reads plain seconds or minutes and seconds, so "90" gives 90 and "1:05.25" gives 65.25. Spaces
// are trimmed at both ends only, and text in another form gives no value.
std::optional<double> ToolView::parsePartTime(std::string_view text) {
    // Lets through digits and, where a fraction is allowed, one dot. This check comes before stod
    // because stod would also take signs, exponents and words such as "inf", and would ignore
    // trailing text.
    auto number = [](std::string_view digits, bool fraction) -> std::optional<double> {
        if (digits.empty()) {
            return std::nullopt;
        }
        size_t dots = 0;
        for (char c : digits) {
            if (c == '.') {
                ++dots;
            } else if (c < '0' || c > '9') {
                return std::nullopt;
            }
        }
        if (dots > (fraction ? 1u : 0u) || digits == ".") {
            return std::nullopt;
        }
        return std::stod(std::string(digits));
    };
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        return number(text, true);
    }
    std::optional<double> minutes = number(text.substr(0, colon), false);
    std::string_view rest = text.substr(colon + 1);
    std::optional<double> seconds = number(rest, true);
    // After a colon, "1:5" is refused as too short, "1:5.2" because the dot follows a single
    // digit, and "1:75" because the seconds reach 60. "1:05.5" passes and gives 65.5.
    if (!minutes || !seconds || rest.find('.') == 1 || rest.size() < 2 || *seconds >= 60) {
        return std::nullopt;
    }
    return *minutes * 60 + *seconds;
}

void ToolView::reveal(const std::filesystem::path& file) {
    services_.fileManager.reveal(file, [this, alive = alive_](const std::string& problem) {
        if (*alive) {
            workbench_.report(revealFailedTitle, problem);
        }
    });
}

// Encodes a copy of the document in a workbench job and writes it either to the place picked in
// the save panel or to a new file in the clipboard's copy folder. The completion callback then
// updates the document and the clipboard or offers to show the file.
void ToolView::exportGIF(bool copy) {
    // The panel would otherwise ask for a place to save that the refused job never uses.
    if (workbench_.busy()) {
        return;
    }
    halt();
    std::optional<std::filesystem::path> destination;
    if (!copy) {
        destination = services_.panels.chooseSave(suggestedSaveName, {"gif"});
        if (!destination) {
            // halt() has already run, so the change is announced even though no export follows.
            notify();
            return;
        }
    }
    std::filesystem::path copyFolder;
    if (copy) {
        copyFolder = services_.clipboard.copyFolder();
    }
    workbench_.perform(
        exportTitle,
        [media = services_.media, frames = frames_, options = options_, destination, copyFolder,
         limit = limit_, locked = locked_, ratio = ratio_](const ProgressReporter& progress) {
            // encodeUnder picks the options that the lambda encodes with, and sets narrower when
            // the result was made at another size than the document's.
            FitUnder::Limited made = FitUnder::encodeUnder(
                limit, options, locked, ratio,
                [&](const GIFOptions& o) { return GIFMedia::encode(media, frames, o, false, progress); });
            GIFMedia::Encoded& encoded = made.encoded;
            std::filesystem::path url;
            if (destination) {
                url = withFileAccess(*destination, [&] { return publish(encoded.data, *destination); });
            } else {
                // A new name for each copy keeps it from overwriting the file that the clipboard
                // may still refer to.
                url = writePrivateFile(copyFolder / (clipboardPrefix + Uuid::make().text() + ".gif"),
                                       encoded.data);
            }
            std::optional<int64_t> width;
            int64_t height = 0;
            if (made.narrower) {
                width = made.narrower->width;
                height = made.narrower->height;
            }
            // The bytes are moved out only now, because both branches above still had to write
            // them.
            return Exported{std::move(url), std::move(encoded.data), width, height};
        },
        [this, alive = alive_, copy, revision = revision_](Exported exported) {
            if (!*alive) {
                return;
            }
            // The file holds the document as it was when the export began.
            const bool unchanged = revision == revision_;
            if (exported.width) {
                const Step step(*this, "Fit Under");
                // The document takes the size the file was made at, so that what it shows is what was
                // written.
                setWidth(static_cast<double>(*exported.width));
                if (!locked_) {
                    setHeight(static_cast<double>(exported.height));
                }
            }
            output_ = exported.url;
            // If nothing was edited during the job, the revision is read after the resizing step,
            // so that step doesn't leave the document looking unsaved. Otherwise the revision from
            // the start of the export is recorded, and the later edits still count as unsaved.
            savedRevision_ = unchanged ? std::optional<Uuid>(revision_) : std::optional<Uuid>(revision);
            notify();
            if (copy) {
                // The new copy goes on the clipboard before the previous file is deleted, so the
                // clipboard isn't left pointing at a removed file.
                services_.clipboard.setGIF(exported.bytes, exported.url);
                // Only the newest copy is on the clipboard; the one it replaced is not needed any more.
                if (lastCopy_ && *lastCopy_ != exported.url) {
                    // With an error code passed in, a failed removal is reported there instead of
                    // being thrown, and the copy still succeeds.
                    std::error_code ignored;
                    std::filesystem::remove(*lastCopy_, ignored);
                }
                lastCopy_ = exported.url;
                workbench_.report(copiedTitle, copiedDetail);
            } else {
                workbench_.confirm(savedTitle, exported.url.filename().string(), revealTitle,
                                   [this, alive = alive_, url = exported.url] {
                                       // The button can be pressed long after the export, when the
                                       // view may be gone, so the flag is checked again.
                                       if (*alive) {
                                           reveal(url);
                                       }
                                   });
            }
        });
    notify();
}
