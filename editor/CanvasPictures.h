// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "media/GIFFrame.h"
#include "platform/MediaServices.h"
#include "platform/MediaTime.h"
#include "platform/Picture.h"
#include "core/Observers.h"
#include "core/Uuid.h"

class Background;
class Dispatcher;
class ToolView;

// The pictures the canvas draws, sharper than the previews: the shown frame's own picture decoded at the
// size it takes on screen, a clip's at the frame's time. One decode runs at a time on a background task;
// a request made meanwhile waits, and only the latest one. The last few pictures are kept. Interface
// thread only.
class CanvasPictures {
public:
    // The most pictures kept and their most bytes; the one asked for last is kept beyond both.
    static constexpr size_t capacity = 8;
    static constexpr int64_t byteBudget = 128'000'000;
    // The longest side decoded: a frame zoomed far beyond the canvas is drawn from a picture this large.
    static constexpr int64_t largestSide = 4096;

    // `tool` says whether a canvas gesture runs. Everything given outlives this object.
    CanvasPictures(const ToolView& tool, MediaServices media, Dispatcher& dispatcher, Background& background);
    ~CanvasPictures();
    CanvasPictures(const CanvasPictures&) = delete;
    CanvasPictures& operator=(const CanvasPictures&) = delete;

    struct Shown {
        SharedPicture picture;  // nullptr when there is nothing to draw, not even a preview
        bool sharp = false;     // nothing sharper will come for this frame at this size
    };

    // What to draw `frame` with when it takes `width` × `height` device pixels: its picture decoded at
    // that size once that has arrived; until then the closest at hand, a picture of it decoded at another
    // size or else its preview. Asks for the picture unless a preview that large is at hand, it was asked
    // for already or has failed, or a canvas gesture runs (which draws from what is at hand). Sizes are
    // taken within 1...largestSide on the longer side, aspect kept.
    Shown picture(const GIFFrame& frame, int64_t width, int64_t height);

    // Notified when the picture asked for last arrives, so that the canvas draws it.
    Observers& observers() noexcept { return observers_; }

    // Whether a decode runs.
    bool decoding() const noexcept { return inFlight_.has_value(); }
    // What is kept now.
    size_t count() const noexcept { return entries_.size(); }
    int64_t bytes() const noexcept;

private:
    // A picture of one frame's source at one size.
    struct Key {
        Uuid id;
        std::filesystem::path url;
        std::optional<MediaTime> time;
        int64_t width = 0;
        int64_t height = 0;
        bool sameSource(const Key& other) const;
        bool operator==(const Key& other) const;
    };
    struct Entry {
        Key key;
        SharedPicture picture;  // nullptr: it could not be decoded
        uint64_t used = 0;
    };
    struct Worker;

    Entry* find(const Key& key);
    SharedPicture atHand(const GIFFrame& frame, const Key& key) const;
    void launch();
    void arrived(const Key& key, SharedPicture picture);
    void keep(Entry entry);

    const ToolView& tool_;
    Dispatcher& dispatcher_;
    Background& background_;
    std::shared_ptr<Worker> worker_;  // shared with the running decode, which may outlive this object
    std::shared_ptr<bool> alive_;

    std::vector<Entry> entries_;
    uint64_t clock_ = 0;
    // The picture asked for last, with its frame, until it arrives or the canvas needs none.
    struct Wanted {
        Key key;
        GIFFrame frame;
    };
    std::optional<Wanted> wanted_;
    std::optional<Key> inFlight_;
    std::optional<Key> last_;  // the picture asked for last, arrived or not: never evicted
    Observers observers_;
};
