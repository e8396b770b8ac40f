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

#include <exception>
#include <optional>
#include <system_error>
#include <utility>

namespace {

const std::string importTitle = "Preparing frames";
const std::string importFailureTitle = "Some files couldn’t be opened";
const std::string exportTitle = "Encoding GIF";
const std::string suggestedSaveName = "Animation.gif";
const std::string clipboardPrefix(ToolView::copyPrefix);
const std::string copiedTitle = "GIF copied";
const std::string copiedDetail = "You can now paste the animation into another app.";
const std::string savedTitle = "GIF saved";
const std::string revealTitle = "Show in Folder";
const std::string revealFailedTitle = "Couldn’t show the folder";

struct Imported {
    std::vector<GIFFrame> frames;
    std::vector<std::string> failures;  // "name: description"
};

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

void ToolView::registerWithWorkbench() {
    workbench_.registerOpen([this, alive = alive_](const std::vector<std::filesystem::path>& files) {
        if (*alive) {
            importFiles(files);
        }
    });
}

void ToolView::importFiles(const std::vector<std::filesystem::path>& files) {
    if (workbench_.busy()) {
        return;
    }
    halt();
    const auto fps = static_cast<int32_t>(fps_);
    workbench_.perform(
        importTitle,
        [media = services_.media, files, fps, previews = clipPreviews_,
         part = clipPart_](const ProgressReporter& progress) {
            Imported imported;
            const size_t n = files.size();
            for (size_t i = 0; i < n; ++i) {
                checkCancellation();
                const std::string fileName = files[i].filename().string();
                // Before the first file is read there is nothing to measure: the bar shows busy.
                progress(
                    i == 0 ? std::nullopt : std::optional(static_cast<double>(i) / static_cast<double>(n)),
                    fileName);
                try {
                    std::vector<GIFFrame> frames = GIFMedia::load(media, files[i], fps, previews, part);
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
        [this, alive = alive_](Imported imported) {
            if (!*alive) {
                return;
            }
            {
                const Step step(*this, "Import");
                frames_.insert(frames_.end(), std::make_move_iterator(imported.frames.begin()),
                               std::make_move_iterator(imported.frames.end()));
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

void ToolView::reveal(const std::filesystem::path& file) {
    services_.fileManager.reveal(file, [this, alive = alive_](const std::string& problem) {
        if (*alive) {
            workbench_.report(revealFailedTitle, problem);
        }
    });
}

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
         limit = limit_, locked = locked_, ratio = ratio_, cache = estimateCache()](const ProgressReporter& progress) {
            FitUnder::Limited made = FitUnder::encodeUnder(
                limit, options, locked, ratio,
                [&](const GIFOptions& o) { return GIFMedia::encode(media, frames, o, false, progress); },
                [&](const GIFOptions& o) { return GIFMedia::estimateSize(media, frames, o, cache.get()); });
            GIFMedia::Encoded& encoded = made.encoded;
            std::filesystem::path url;
            if (destination) {
                url = withFileAccess(*destination, [&] { return publish(encoded.data, *destination); });
            } else {
                url = writePrivateFile(copyFolder / (clipboardPrefix + Uuid::make().text() + ".gif"),
                                       encoded.data);
            }
            std::optional<int64_t> width;
            int64_t height = 0;
            if (made.narrower) {
                width = made.narrower->width;
                height = made.narrower->height;
            }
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
            savedRevision_ = unchanged ? std::optional<Uuid>(revision_) : std::optional<Uuid>(revision);
            notify();
            if (copy) {
                services_.clipboard.setGIF(exported.bytes, exported.url);
                // Only the newest copy is on the clipboard; the one it replaced is not needed any more.
                if (lastCopy_ && *lastCopy_ != exported.url) {
                    std::error_code ignored;
                    std::filesystem::remove(*lastCopy_, ignored);
                }
                lastCopy_ = exported.url;
                workbench_.report(copiedTitle, copiedDetail);
            } else {
                workbench_.confirm(savedTitle, exported.url.filename().string(), revealTitle,
                                   [this, alive = alive_, url = exported.url] {
                                       if (*alive) {
                                           reveal(url);
                                       }
                                   });
            }
        });
    notify();
}
