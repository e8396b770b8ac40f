// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "encoder/GIFPalette.h"
#include "encoder/GIFRaster.h"
#include "media/FrameChanges.h"
#include "media/GIFFrame.h"
#include "media/GIFOptions.h"
#include "media/Renderer.h"
#include "platform/MediaServices.h"
#include "platform/Picture.h"
#include "platform/VideoDecoder.h"

namespace GIFMedia {

// What estimates have learned about a document that later estimates of it can reuse: the bytes of the
// pictures drawn at full size and on the small canvas, by picture, canvas and colour settings, and the
// decoded source pictures and open clips, so that a change of timing, order or loop costs no full-size
// work and one of the canvas width or colour settings no decoding. Bounded; one estimate uses it at a time (estimateSize
// holds `mutex` throughout, so a superseded estimate still finishing is waited for).
struct EstimateCache {
    struct Measure {
        int64_t full = 0;   // bytes of the picture written whole at full size
        int64_t small = 0;  // the same on the small canvas
    };
    struct Decoded {
        SharedPicture picture;
        int64_t width = 0;  // the drawn size it was decoded for
        int64_t height = 0;
    };

    std::mutex mutex;
    std::map<std::string, Measure> measures;
    // The bytes of a neighbour pair's later frame written after the earlier, and of its moves alone
    // (FrameChanges::settled).
    struct PairBytes {
        int64_t bytes = 0;
        int64_t moves = 0;
    };
    // By neighbour pair, at full size.
    std::map<std::string, PairBytes> pairs;
    std::map<std::string, Decoded> pictures;
    // By the pictures it is made of and the colour settings.
    std::map<std::string, GIFPalette> palettes;
    // The clips the last estimate decoded from, left open (those its document shows, up to four and
    // four 1080p pictures' worth): the next one decodes from them without opening and probing the files
    // again, and an estimate does not wait for them to close.
    Renderer::Clips clips;
    // What the last estimate worked out on the small canvas, which depends on neither the palette nor the
    // canvas's full size: the frames' changes and the previews drawn besides, by everything they depend
    // on. An estimate at another width whose small canvas is the same (a locked aspect ratio) draws none
    // of them again.
    struct SmallCanvas {
        std::string key;
        std::vector<SharedPicture> previews;  // held, so that the key's previews stay the same pictures
        std::vector<FrameChanges::Change> changes;
        std::map<int64_t, GIFRaster> drawn;  // by frame
        int64_t bytes = 0;                   // of `drawn`
    };
    SmallCanvas small;
    // Counters of the last estimate, for tests and benchmarks.
    int64_t measured = 0;  // pictures written at full size
    int64_t decoded = 0;   // source pictures decoded
    int64_t drawn = 0;     // previews drawn on the small canvas for the changes and pairs (not the palette's)
};

// The pictures of one clip that the estimate writes at full size, looked at in the clip's order: its
// first, and in a clip of 100 frames or more one more half a second later and, with the smaller file,
// two more 1.5 s apart after that, once a lossy source's encoder has settled; a flat picture is passed over
// for the one a second later, four looked at in all. The import keeps the same pictures (GIFFrame::kept).
class ClipPicks {
public:
    // `frames`: the clip's frames in the document; `settled`: the smaller file's two more pictures, 1.5 s
    // apart after the second, once the source's encoder has settled.
    ClipPicks(size_t frames, bool settled);

    // Whether the picture at `seconds`, of the clip's frames given in order (`last` the last of them), is
    // the next one looked at.
    bool looksAt(double seconds, bool last) const;

    // The picture looked at was taken, or passed over as flat.
    void decided(double seconds, bool taken);

    bool done() const;

private:
    int64_t wanted_;
    int64_t taken_ = 0;
    int64_t looked_ = 0;
    double from_ = -std::numeric_limits<double>::infinity();  // the next picture looked at is from here
};

// Whether a preview shows too little detail to say how much more its full-size picture costs:
// neighbouring pixels differ by less than a level on average.
bool flatPicture(const SharedPicture& preview);

// The expected size in bytes of encode()'s full-mode file of the document. Models the writer's choice
// for every frame from the stored previews on a small canvas, prices changed pixels with about a dozen
// real neighbour pairs encoded by the writer there, and scales them by how much more a few pictures
// drawn at full size cost than their previews (the first frame, up to two of each clip, two stills).
// A source that can no longer be read is priced from the others. Throws the ToolError encode() throws
// for an empty document or a canvas outside 1...4096, or TaskCancelled.
int64_t estimateSize(const MediaServices& services, const std::vector<GIFFrame>& frames,
                     const GIFOptions& options, EstimateCache* cache = nullptr);

}  // namespace GIFMedia
