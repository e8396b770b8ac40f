// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "media/GIFFrame.h"
#include "media/GIFMedia.h"
#include "media/GIFOptions.h"
#include "core/Progress.h"

// Fitting a document under a file-size limit: which settings to give up, in which order, judged by the
// size estimate alone. The search knows nothing of the editor; the editor applies its outcome through
// its own commands.
namespace FitUnder {

// The estimate is aimed this far below the limit, leaving room for its error.
inline constexpr double headroom = 0.95;
// Widths are first brought down to this floor; only compact colours come before going below it.
inline constexpr int64_t widthFloor = 320;
// The narrowest canvas a fit tries.
inline constexpr int64_t smallestWidth = 64;
// Bytes go about as this power of the canvas width, estimated or real, before two sizes say otherwise:
// slower than the area, since a narrower picture packs more detail into each pixel (real files over
// even widths: 1.5–2.4).
inline constexpr double bytesPower = 1.6;
// A file made once more after it came out over the limit is aimed this far below it.
inline constexpr double secondAim = 0.92;
// The rates clips are thinned to, in the order they are tried.
inline constexpr int64_t clipRates[] = {15, 10};

// The settings a fit turns, in the order it turns them.
struct Settings {
    bool dither = false;
    bool smaller = false;
    int64_t width = 0;
    std::optional<int64_t> clipRate;  // clips thinned to this many frames per second; nothing: as imported
    GIFQuality quality = GIFQuality::standard;
    friend bool operator==(const Settings&, const Settings&) = default;
};

struct Outcome {
    bool fits = false;
    // When it fits, the settings to take (the start when it already fitted); otherwise the smallest ones.
    Settings settings;
    int64_t estimate = 0;   // the estimate of `settings`
    int64_t estimates = 0;  // how many estimates the search made
};

// The expected size in bytes of the document with `settings`; may throw (TaskCancelled included), which
// ends the search.
using Estimator = std::function<int64_t(const Settings&)>;

// Gives up settings in order until the estimate is at most 95 % of `limit`: dithering off, the smaller
// file on, the width down to 320 px, the clips' rates in `rates` order, compact colours, then the width
// below 320 px down to 64 px. After a later lever fits, the width is raised again. A width is searched
// with a few estimates, aimed at 90–95 % of the limit (the widest that fits when none lands there). The
// smaller file is estimated at the full width only when its estimate at a narrower one leaves room for
// the full width to fit. `progress` hears each lever as it is tried.
Outcome search(int64_t limit, const Settings& start, const std::vector<int64_t>& rates,
               const Estimator& estimate, const ProgressReporter& progress = {});

// The rates of clipRates below the clips' import rate at which thinning drops at least one picture that
// differs from the one before it; empty without clips.
std::vector<int64_t> thinningRates(const std::vector<GIFFrame>& frames);

// `frames` with every run of one clip's frames thinned to `fps` frames per second: a frame is kept when
// it starts a new 1/fps interval of the clip, and takes on the durations of the frames it stands for.
// Stills, and clips whose import rate is not above `fps`, stay as they are.
std::vector<GIFFrame> thinned(const std::vector<GIFFrame>& frames, int64_t fps);

// A file made under a limit, and the options it was made with when they are not the document's.
struct Limited {
    GIFMedia::Encoded encoded;
    std::optional<GIFOptions> narrower;
};

// `encode(options)`, and when a limit is given and the file is over it, `encode` once more, narrower
// (height by heightFor): at the width where bytes going as bytesPower of the width put the file at
// secondAim of the limit. Throws ToolError with overLimitText when that is over too; passes on what
// `encode` throws.
Limited encodeUnder(std::optional<int64_t> limit, const GIFOptions& options, bool locked, double ratio,
                    const std::function<GIFMedia::Encoded(const GIFOptions&)>& encode);

// The canvas height for `width`: by the ratio when locked, else scaled with the width from the current
// size.
int64_t heightFor(int64_t width, const GIFOptions& options, bool locked, double ratio);

// `limit` bytes as the limit line of the export card: "Limit 10 MB".
std::string limitText(int64_t limit);

// The answer when even the smallest settings are over: "Can’t fit under 1 MB: the smallest settings give
// about 2.4 MB."
std::string cantFitText(int64_t limit, int64_t smallest);

// The export's refusal of a file that came out over the limit twice: names both sizes.
std::string overLimitText(int64_t limit, int64_t bytes);

}  // namespace FitUnder
