// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "editor/CanvasSizing.h"
#include "editor/EditHistory.h"
#include "editor/EditorServices.h"
#include "editor/FitUnder.h"
#include "editor/SRGBColor.h"
#include "media/GIFFrame.h"
#include "media/GIFMedia.h"
#include "media/GIFOptions.h"
#include "platform/Geometry.h"
#include "core/Observers.h"
#include "core/Uuid.h"

class CanvasPictures;
class Timer;
class Workbench;
namespace GIFMedia {
struct EstimateCache;
}

// The editor of one workspace window: the document (frames and options), everything remembered about the
// work on it, and the commands that change it. No view toolkit: views read the state, call commands and
// redraw when `observers()` fire. Interface thread only.
class ToolView {
public:
    // ---- The tool's descriptors ----
    static constexpr std::string_view name = "OrviGIF";
    static constexpr std::string_view tagline = "Make GIFs from video and images.";
    static constexpr std::string_view entryHeadline = "Animate your images.";
    static constexpr std::string_view entryDetail = "Make a GIF from images, video clips or both.";
    static constexpr std::string_view openTitle = "Open Images or Video…";
    static constexpr bool showsToolbarOpen = true;
    static constexpr SizeF windowSize{1175, 735};
    // How the names of the clipboard's copies begin.
    static constexpr std::string_view copyPrefix = "OrviGIF-";

    // Extensions the open panels offer: the images, then the videos.
    static const std::vector<std::string>& types();

    // Texts of the size estimate line.
    static constexpr std::string_view estimatingText = "Estimating size…";
    static constexpr std::string_view sizeWarningText = "Estimated size exceeds 15 MB.";
    // Estimates above this many bytes are shown with the warning.
    static constexpr int64_t sizeWarningLimit = 15'000'000;

    // Starts with no frames, a 640 × 360 canvas, sizing first frame, the lock on, ratio 16/9, 15 fps and a
    // black background. Follows `workbench` so that a job's start and end restart the estimate.
    ToolView(Workbench& workbench, EditorServices services);
    ~ToolView();
    ToolView(const ToolView&) = delete;
    ToolView& operator=(const ToolView&) = delete;

    // Notified after every change of the state below.
    Observers& observers() noexcept { return observers_; }

    // ---- State ----
    Workbench& workbench() const noexcept { return workbench_; }
    const std::vector<GIFFrame>& frames() const noexcept { return frames_; }
    const std::set<Uuid>& selection() const noexcept { return selection_; }
    // Where a Shift-click range starts; may name a frame that has been removed.
    const std::optional<Uuid>& anchor() const noexcept { return anchor_; }
    const std::optional<Uuid>& dragged() const noexcept { return dragged_; }
    const GIFOptions& options() const noexcept { return options_; }
    CanvasSizing sizing() const noexcept { return sizing_; }
    bool locked() const noexcept { return locked_; }
    // The width ÷ height kept while locked.
    double ratio() const noexcept { return ratio_; }
    // Frames per second taken from a clip at the next import.
    int64_t fps() const noexcept { return fps_; }
    // The colour well's colour; mirrored into options().background.
    const SRGBColor& background() const noexcept { return background_; }
    // While playing: the frame on screen.
    const std::optional<Uuid>& preview() const noexcept { return preview_; }
    // Whether preview playback runs.
    bool playing() const noexcept { return player_ != nullptr; }
    // Expected size of the exported file in bytes, once known for the current document.
    const std::optional<int64_t>& estimate() const noexcept { return estimate_; }
    // Identity of the document's current state, renewed by every change.
    const Uuid& revision() const noexcept { return revision_; }
    // During a canvas gesture: the selected frames as they were when it began.
    const std::unordered_map<Uuid, GIFFrame>& originalValues() const noexcept { return originalValues_; }
    // The file the last export wrote, until the next change.
    const std::optional<std::filesystem::path>& output() const noexcept { return output_; }
    // The most bytes an export may write, once a fit has set it; until clearLimit().
    const std::optional<int64_t>& limit() const noexcept { return limit_; }
    // What the last fit that fitted chose, with its estimate.
    const std::optional<FitUnder::Outcome>& lastFit() const noexcept { return lastFit_; }
    // The revision the last finished save or copy encoded; nothing before the first.
    const std::optional<Uuid>& savedRevision() const noexcept { return savedRevision_; }
    // Whether closing would lose work: there are frames and the document has changed since it was last
    // saved or copied.
    bool unsaved() const noexcept { return hasFrames() && savedRevision_ != revision_; }

    // The selected frames in list order.
    std::vector<GIFFrame> chosen() const;
    // The frame the canvas shows: the playing one, else the first selected, else the first; nullptr
    // without frames. Valid until the next command.
    const GIFFrame* displayed() const;
    // The pictures the canvas draws the displayed frame with, sharper than its preview.
    CanvasPictures& canvasPictures() noexcept { return *canvasPictures_; }

    // ---- Frame list (each ends in changed() unless stated) ----

    // A click on a frame's row: plain selects only it; Command toggles it; Shift selects the range from
    // the anchor (added to the selection with Command too). Stops playback; no changed().
    void select(const Uuid& id, bool shift = false, bool command = false);
    // Deletes the selected frames and clears the selection, then autoSize().
    void remove();
    // Puts a copy with a fresh id behind each selected frame and selects the copies.
    void duplicate();
    // The start of a filmstrip row drag: remembers the frame for reorder().
    void beginDrag(const Uuid& id);
    // Moves the dragged frame to `target`'s place, then autoSize(); whether the list changed. Always
    // forgets the dragged frame.
    bool reorder(const Uuid& target);
    // Swaps frame `id` with the one `offset` places away, then autoSize(); nothing past either end.
    void nudge(const Uuid& id, int64_t offset);

    // Marks the document changed: no estimate, a new revision, no output.
    void changed();
    // Ends preview playback.
    void stop();
    // Sets the canvas size from the frames by the sizing mode (at most 4096 on the longer side) and the
    // ratio from it; nothing when manual or without frames. No changed().
    void autoSize();

    // ---- Canvas size (the inspector's "Canvas" card) ----

    // The sizing picker: when the mode changes, autoSize() then changed().
    void setSizing(CanvasSizing sizing);
    // A typed or preset width: sizing manual, width clamped and rounded, the height from the ratio when
    // locked. A value that is not finite changes nothing.
    void setWidth(double value);
    // The twin of setWidth for the height.
    void setHeight(double value);
    // A ratio preset: keeps the width, sets the height from `value`, turns the lock on, sizing manual.
    void setRatio(double value);
    // The ratio menu entry labelled `label` ("Original" uses the first frame); unknown labels and
    // "Original" without frames change nothing.
    void chooseRatio(std::string_view label);
    // The first frame's width ÷ height, for "Original"; nothing without frames.
    std::optional<double> originalRatio() const;
    // The lock toggle: when it changes, the ratio becomes width ÷ height. No changed().
    void setLocked(bool locked);

    // ---- Options (each ends in changed()) ----

    void setTransparent(bool transparent);
    // The colour well: when it changes, mirrored into options().background as component × 255 truncated
    // (kept as it was when sRGB cannot express the colour).
    void setBackground(const SRGBColor& colour);
    // The speed slider: clamped into 0.25...4; a value that is not a number changes nothing.
    void setSpeed(double speed);
    void setLoop(GIFLoop loop);
    // The "Additional repeats" stepper: clamped into 1...99.
    void setCount(int64_t count);
    void setQuality(GIFQuality quality);
    void setDither(bool dither);
    // "Smaller file": unchanged pixels are reused, the frames on screen stay the same.
    void setSmaller(bool smaller);
    // The lossy slider: clamped into 0 (off) ... 100.
    void setLossy(int64_t lossy);
    // The video import rate for the next import; not a change of the document. Values below 1 or above
    // what a timescale holds are ignored.
    void setFps(int64_t fps);
    // What later imports decode of a clip. A front that never shows the frames nor estimates the size
    // (the command line exporting to a file) takes ClipPreviews::ends, which halves the reading of a
    // clip; it also stops the size estimate, which would have no previews to sample.
    void setClipPreviews(GIFMedia::ClipPreviews previews) noexcept { clipPreviews_ = previews; }
    // The part of every clip that later imports take (the command line's --start and --length); the
    // whole clip, under the 30 s rule, without one.
    void setClipPart(std::optional<GIFMedia::ClipPart> part) { clipPart_ = std::move(part); }
    // Whether imports ask which part of a clip over 30 s to take (the window) instead of refusing it.
    void setAsksForParts(bool asks) noexcept { asksForParts_ = asks; }
    // "Repeats (1–99)": `value` clamped into 1...99 (not a number gives 1) with its fraction dropped.
    void commitRepeats(double value);
    // An export preset by name (unknown names get "Best Quality"): setWidth with its width, then its
    // speed and quality. Dithering, loop, transparency and fps stay.
    void applyPreset(std::string_view preset);

    // ---- Frame layout (each ends in changed()) ----

    // Every frame, selected or not, back to fit, 100 %, centred.
    void fitAll();
    // Copies fit, scale, x, y and duration of the first selected frame to all; nothing without a selection.
    void applyToAll();
    // The value of a frame property shared by every selected frame; nothing when they differ (NaN differs
    // from everything) or nothing is selected.
    template <typename T>
    std::optional<T> matching(T GIFFrame::*member) const;
    // Applies `body` to every selected frame in place, then changed() (also with nothing selected). The
    // undo step is named `stepName`.
    void modify(const std::function<void(GIFFrame&)>& body, std::string_view stepName = "Edit Frames");
    // The fit picker: sets `fit` on the selected frames; nothing (the mixed entry) changes nothing.
    void chooseFit(std::optional<GIFFit> fit);
    // Aligns each selected frame by its own placement on the canvas: "Left", "Right", "Top", "Bottom";
    // any other text ("Centre") centres it.
    void align(std::string_view label);
    // A numeric field's commit: `value` clamped into lower...upper (not a number gives lower), written to
    // `member` of every selected frame. `label` names the field and does not change the effect.
    void field(std::string_view label, double GIFFrame::*member, double lower, double upper, double value);

    // ---- Undo and redo ----
    // Every command above and below that changes the document (frames, their order and layout, the
    // options and the canvas settings) records one step named after it, unless it changed nothing;
    // selection, playback, the estimate and the import rate are not part of it. A canvas gesture, and the
    // commands between beginChange() and endChange(), make one step. A step of a command run by another
    // (a preset's width, a fit's settings) belongs to the outer one. The oldest steps beyond
    // EditHistory::capacity are forgotten; a new step forgets what could be redone.

    // Whether undo() or redo() would do something: a step is there, no job runs, no sheet is up and no
    // gesture is open.
    bool canUndo() const noexcept;
    bool canRedo() const noexcept;
    // "Undo " and the step's name ("Undo Delete"); "Undo" when there is none. The same for "Redo".
    std::string undoTitle() const;
    std::string redoTitle() const;
    // Puts back the document as it was before the newest step (after it, for redo), with the selection it
    // had then; a fit's step also puts back the limit. Stops playback. A change like any other: a new
    // revision and a new estimate, and unsaved() from then on even when it returns to what was saved.
    // Ignored unless canUndo() (canRedo()).
    void undo();
    void redo();
    // Opens a continuous change (a slider being dragged): the commands until endChange() make one step
    // named `stepName`. Ignored while one is open (a gesture included). No changed().
    void beginChange(std::string_view stepName);
    // Closes it, recording the step when the document changed. Nothing when none is open.
    void endChange();
    const EditHistory& history() const noexcept { return history_; }

    // ---- Canvas gestures: the document counts as changed once, at endGesture() ----
    // Drag events whose translation or view scale is not finite, or whose view scale is not positive,
    // are dropped.

    // On every drag event: snapshots the selected frames unless a snapshot is held; the gesture's undo
    // step is "Move" (for scaleGesture, "Scale").
    void startGesture();
    // Replaces every snapshotted frame by `transform` applied to a copy of its snapshot. No changed().
    void applyGesture(const std::function<void(GIFFrame&)>& transform);
    // The end of a drag: drops the snapshot, then changed().
    void endGesture();
    // A drag of the selected frames by (tx, ty) view points since the drag began, at `viewScale` view
    // points per canvas pixel: startGesture(), then every frame moves by (tx, ty) / viewScale.
    void moveGesture(double tx, double ty, double viewScale);
    // A drag of corner `corner` (0 top left, 1 top right, 2 bottom left, 3 bottom right) of frame
    // `frameId`'s box: startGesture(), then every selected frame's snapshot scale × the factor of that
    // drag against `frameId`'s placed size, clamped into 1...1000. Nothing without a snapshot of it.
    void scaleGesture(const Uuid& frameId, int corner, double tx, double ty, double viewScale);

    // ---- Playback and the size estimate ----

    // Play and Stop: stops playback if it runs, else shows each frame for its GIF delay, as many passes as
    // the loop setting plays, then stops.
    void playback();

    // The estimate's key: the revision's text, "-", and "true" or "false" for the workbench's busy flag.
    std::string estimateKey() const;
    // Cancels the running estimate and starts a new one (when the editor is first shown), after the pause
    // unless `pause` is false (a command line has no burst of edits to wait for). From then on the editor
    // restarts it by itself, after the pause, whenever estimateKey() changes, until cancelEstimate().
    void restartEstimate(bool pause = true);
    // Cancels the running estimate and stops following the key (when the editor goes away).
    void cancelEstimate();

    // What the export card shows about the size.
    struct EstimateDisplay {
        std::string text;         // empty: nothing is shown
        bool estimating = false;  // the waiting text (caption, muted)
        bool warning = false;     // above 15 MB: orange, with sizeWarningText below
    };
    // Nothing without frames; estimatingText until the estimate is known; then "About " and its size
    // ("About 480 KB").
    EstimateDisplay estimateDisplay() const { return estimateDisplay(estimate_, hasFrames()); }
    // The same for a given estimate and whether the document has frames.
    static EstimateDisplay estimateDisplay(std::optional<int64_t> estimate, bool hasFrames);
    // "About " followed by `bytes` in decimal units ("About 14.9 MB").
    static std::string estimateText(int64_t bytes);

    // ---- Import and export ----

    // Makes importFiles() the workbench's open handler (each time the editor is shown); files that waited
    // are imported at once.
    void registerWithWorkbench();
    // Imports `files` as a "Preparing frames" job and appends their frames; files that fail are listed in
    // a "Some files couldn’t be opened" report. Ignored while a job runs.
    void importFiles(const std::vector<std::filesystem::path>& files);
    //
    // With setAsksForParts, an import first measures its clips; for each one over 30 s, in order, it
    // asks partQuestion() and waits for importPart() or skipPart(), then imports the files with the
    // parts chosen. A skipped clip is listed in the report as too long. Files opened while the questions
    // are open join the import after the files before them; their own long clips are asked about next.
    struct PartQuestion {
        std::string title;  // "Choose a Part of NAME"
        double clipLength = 0;
        double start = 0;
        double length = 10;
        // The clip's picture at `start`, small; nothing until it is decoded (or when it cannot be).
        SharedPicture picture;
    };
    static constexpr double longestPart = 30;
    static constexpr double shortestPart = 0.1;
    const std::optional<PartQuestion>& partQuestion() const noexcept { return partQuestion_; }
    // The question's start, to the millisecond, within the clip (leaving at least shortestPart).
    void setPartStart(double seconds);
    // The question's length, clamped into shortestPart...longestPart.
    void setPartLength(double seconds);
    // Answers the question: take the part shown, or leave the clip out.
    void importPart();
    void skipPart();
    // A time as the part question shows it: "m:ss.fff".
    static std::string partTimeText(double seconds);
    // A time typed as seconds ("75.5") or m:ss(.fff) ("1:15.5"); nothing when it is neither.
    static std::optional<double> parsePartTime(std::string_view text);
    // Encodes the document as an "Encoding GIF" job and saves it where the save panel says, never
    // replacing a file ("GIF saved"), or with `copy` puts it on the clipboard ("GIF copied").
    // Ignored while a job runs or when the save panel is cancelled. With a limit, a file that comes out
    // over it is made once more at a width scaled to fit (which then becomes the document's); when that
    // is over too, nothing is written and the job fails with FitUnder::overLimitText.
    void exportGIF(bool copy);
    // "Show in Folder": shows `file` in the file manager; when that cannot be done, a "Couldn’t show the
    // folder" report says why.
    void reveal(const std::filesystem::path& file);

    // ---- Size limit ----

    // Runs a "Fitting under 10 MB" job that gives up settings in the fit's order (FitUnder::search) until
    // the estimate is at most 95 % of `limit` bytes, then sets the limit and applies those settings
    // through the commands above; the fit's estimate of them is the estimate until the next one. When even
    // the smallest settings are over, reports cantFitText and changes nothing. Ignored while a job runs,
    // without frames, or for a limit below 1.
    void fitUnder(int64_t limit);
    // Forgets the limit; the settings stay. Not a change of the document.
    void clearLimit();
    // Thins every clip's frames to `fps` frames per second (FitUnder::thinned); the frames dropped leave
    // the selection.
    void thinClips(int64_t fps);

    // ---- Enable rules of the inspector and the filmstrip ----

    // Save, Copy, Play, "Fit All to Canvas" and the "Original" ratio need frames.
    bool hasFrames() const noexcept { return !frames_.empty(); }
    // The "Selected frames" card, Delete, Duplicate and "Frame seconds" need a selection.
    bool hasSelection() const noexcept { return !selection_.empty(); }

private:
    // The steps commands share, without notifying: changed(), stop(), autoSize().
    void renew();
    void halt();
    void resize();
    // Takes the gesture snapshot unless one is held, opening the continuous change `stepName`.
    void snapshot(std::string_view stepName);

    // A command's undo step, open for the command's lifetime and recorded by the first notification
    // after the document changed, so that observers see it. Nested commands join the outermost.
    class Step {
    public:
        Step(ToolView& tool, std::string_view stepName, bool restoresLimit = false);
        ~Step();
        Step(const Step&) = delete;
        Step& operator=(const Step&) = delete;

    private:
        ToolView& tool_;
    };
    DocumentState document() const;
    void restore(const DocumentState& state, bool restoresLimit);
    // Whether the document is not as `step` holds it.
    bool changedSince(const EditHistory::Step& step) const;
    // Records `step` unless the document is as it held it.
    void recordIfChanged(EditHistory::Step step);
    // Records the open command's step once the document has changed; whether it did now.
    bool recordOpenStep();
    void travel(bool back);
    bool idle() const noexcept;
    // Notifies observers after a command; restarts the estimate first when its key moved.
    void notify();
    void followEstimateKey();
    void updateEstimate(bool pause = true);
    void launchEstimate(const std::vector<GIFFrame>& frames, const GIFOptions& options);
    // What the document's estimates have learned, shared by the estimate and the fit (which take turns
    // on it).
    std::shared_ptr<GIFMedia::EstimateCache> estimateCache();
    void stopRunningEstimate();
    void playStep();

    Workbench& workbench_;
    EditorServices services_;
    std::shared_ptr<bool> alive_;  // lets late callbacks see that the editor is gone

    std::vector<GIFFrame> frames_;
    std::set<Uuid> selection_;
    std::optional<Uuid> anchor_;
    std::optional<Uuid> dragged_;
    GIFOptions options_;
    CanvasSizing sizing_ = CanvasSizing::first;
    bool locked_ = true;
    double ratio_ = 16.0 / 9.0;
    int64_t fps_ = 15;
    GIFMedia::ClipPreviews clipPreviews_ = GIFMedia::ClipPreviews::every;
    std::optional<GIFMedia::ClipPart> clipPart_;
    bool asksForParts_ = false;
    // An import waiting for its part questions: the files, each one's part, which were skipped, the
    // long clips (index and length) still to ask about, and the files opened meanwhile.
    struct PartPlan {
        std::vector<std::filesystem::path> files;
        std::vector<std::optional<GIFMedia::ClipPart>> parts;
        std::vector<bool> skipped;
        std::vector<std::pair<size_t, double>> waiting;
        std::vector<std::filesystem::path> arrived;
    };
    std::optional<PartPlan> partPlan_;
    std::optional<PartQuestion> partQuestion_;
    void runImport(std::vector<std::filesystem::path> files,
                   std::vector<std::optional<GIFMedia::ClipPart>> parts, std::vector<bool> skipped,
                   bool measure);
    void askNextPart();
    // Decodes the picture at the question's start away from the interface thread, one at a time: a
    // start moved meanwhile is decoded next, the ones passed over never.
    void requestPartPicture();
    bool partPictureBusy_ = false;
    Uuid partQuestionId_ = Uuid::make();
    SRGBColor background_;
    std::optional<Uuid> preview_;
    std::optional<int64_t> estimate_;
    Uuid revision_ = Uuid::make();
    std::unordered_map<Uuid, GIFFrame> originalValues_;
    std::optional<std::filesystem::path> output_;
    std::optional<int64_t> limit_;
    std::optional<FitUnder::Outcome> lastFit_;
    std::optional<Uuid> savedRevision_;
    std::optional<std::filesystem::path> lastCopy_;  // the file behind the clipboard's copy

    // Playback: the frames and delays copied at its start and where it stands.
    struct Playback {
        std::vector<Uuid> ids;
        std::vector<int64_t> delays;
        int64_t passes = 0;
        int64_t pass = 0;
        size_t index = 0;
    };
    Playback playback_;
    std::unique_ptr<Timer> player_;
    std::unique_ptr<Timer> firedStep_;  // the step timer whose callback may still be on the stack

    // Estimate: followed once shown; the debounce timer, then the background encode's stop source.
    bool followingEstimate_ = false;
    std::string estimateKey_;
    std::unique_ptr<Timer> estimateDebounce_;
    std::optional<std::stop_source> estimateStop_;
    // What the document's estimates learn for the next; shared with the running one, which may outlive
    // the editor. Superseded estimates may still be finishing when the next starts: the cache serialises
    // them.
    std::shared_ptr<GIFMedia::EstimateCache> estimateCache_;

    EditHistory history_;
    std::optional<EditHistory::Step> open_;        // the outermost command's step
    int depth_ = 0;                                // how many commands are open
    bool recorded_ = false;                        // open_ is in the history already
    std::optional<EditHistory::Step> continuous_;  // a gesture's or beginChange()'s step

    Subscription workbenchSubscription_;
    Observers observers_;
    std::unique_ptr<CanvasPictures> canvasPictures_;
};

template <typename T>
std::optional<T> ToolView::matching(T GIFFrame::*member) const {
    std::optional<T> shared;
    for (const GIFFrame& frame : frames_) {
        if (!selection_.contains(frame.id)) {
            continue;
        }
        if (!shared) {
            shared = frame.*member;
        }
        // == so that NaN differs from everything, itself included.
        if (!(frame.*member == *shared)) {
            return std::nullopt;
        }
    }
    return shared;
}
