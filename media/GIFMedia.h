// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "media/GIFFrame.h"
#include "media/GIFOptions.h"
#include "platform/Geometry.h"
#include "platform/MediaServices.h"
#include "platform/Picture.h"
#include "platform/VideoDecoder.h"
#include "core/Progress.h"

class ImageSource;

namespace GIFMedia {

// How much of a clip an import decodes. `every` gives each of its frames a preview. `ends` is for a
// document that is exported but never shown or estimated: only the first frame gets a preview (which
// also proves the clip decodes), and the picture of a last, shorter frame is looked for to decide the
// tail as `every` does; the export then writes the same file, reading the clip once instead of twice.
enum class ClipPreviews { every, ends };

// A part of a clip to take instead of the whole: from `start` (exact, in the clip's own time) for
// `length` seconds, or to the clip's end without one.
struct ClipPart {
    MediaTime start{0, 1000};
    std::optional<double> length;
};

// Bounds the memory of the pictures imports keep for the size estimate (GIFFrame::kept), over all those
// alive: a picture beyond it is not kept, and the estimate decodes it from its file. Thread-safe.
class KeptBudget {
public:
    explicit KeptBudget(int64_t bytes);

    // `picture`, counted against the budget until its last copy is dropped; nullptr when it does not fit
    // with `spare` bytes left over.
    SharedKept admit(SharedKept picture, int64_t spare = 0);

    int64_t used() const noexcept;
    int64_t limit() const noexcept;

private:
    struct State {
        std::atomic<int64_t> used{0};
        int64_t limit = 0;
    };
    std::shared_ptr<State> state_;
};

// The program's budget: 64 MB, a few clips' first pictures and the estimate's key pictures at 1080p
// (1.5 bytes a pixel as decoded).
KeptBudget& keptBudget();

// The frames of one file: one for a still image, one per 1/fps seconds for a clip of at most 30 s, or
// for the part of any clip that `part` names (frame k then shows the clip at start + k / fps). An
// animated picture gives its own frames, of at most 30 s or within the part (the first and last cut to
// it).
// With `every`, a clip's frames keep the decoded pictures the size estimate writes at full size
// (GIFFrame::kept; ClipPicks, with the frame after the first and the one before each other pick), within
// `budget`.
// Throws ToolError with the user-facing message, PlatformError with the decoder's text, or
// TaskCancelled (checked before each video picture).
std::vector<GIFFrame> load(const MediaServices& services, const std::filesystem::path& url, int32_t fps,
                           ClipPreviews previews = ClipPreviews::every,
                           const std::optional<ClipPart>& part = std::nullopt, KeptBudget& budget = keptBudget());

// The length in seconds of a clip or animated picture too long to import whole, so that a part of it
// can be asked for; nothing for anything else, and for a file that cannot be read (its import then says
// why).
std::optional<double> longClipLength(const MediaServices& services, const std::filesystem::path& url);

// The source's first image, upright, at most `maximum` pixels on its longer side, or nullptr.
SharedPicture thumbnail(ImageSource& source, int64_t maximum);

// Where the frame's picture lies on a width × height canvas, in canvas pixels; may extend beyond it.
RectF placement(const GIFFrame& frame, double width, double height);

// Where the frame's picture is drawn: its placement, or, for a clip's picture, the whole canvas where
// the placement is the canvas but for the rounding of its whole-pixel size (a height that follows the
// width's aspect ratio: a 16:9 clip fitted to 1228 × 691 is 690.75 high). A fraction of a pixel off the
// canvas's edges, the picture would be resampled by that fraction, blurred, at the cost of a conversion
// a frame; a clip's pictures are converted to the drawn size exactly, so they are then copied. A still
// is decoded with its aspect ratio kept, which a canvas of another one would resample across its width.
RectF drawnPlacement(const GIFFrame& frame, double width, double height);

struct Encoded {
    std::vector<uint8_t> data;  // the GIF file
    int64_t written = 0;        // number of frames written
};

// The GIF file of the document. Full mode renders every frame from its source file; `sample` renders
// at most 12 evenly spaced frames from their previews and touches no file. Throws ToolError,
// PlatformError or TaskCancelled; nothing is returned in part.
Encoded encode(const MediaServices& services, const std::vector<GIFFrame>& frames, const GIFOptions& options,
               bool sample, const ProgressReporter& progress = {});

}  // namespace GIFMedia
