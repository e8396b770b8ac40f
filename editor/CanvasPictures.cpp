// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/CanvasPictures.h"

#include "editor/ToolView.h"
#include "media/GIFOptions.h"
#include "media/Renderer.h"
#include "platform/Background.h"
#include "platform/Dispatcher.h"
#include "core/FileHelpers.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// `width` × `height` within 1...largest on the longer side, aspect kept.
std::pair<int64_t, int64_t> bounded(int64_t width, int64_t height, int64_t largest) {
    width = std::max<int64_t>(width, 1);
    height = std::max<int64_t>(height, 1);
    const int64_t longer = std::max(width, height);
    if (longer <= largest) {
        return {width, height};
    }
    const double s = static_cast<double>(largest) / static_cast<double>(longer);
    return {std::clamp<int64_t>(std::llround(static_cast<double>(width) * s), 1, largest),
            std::clamp<int64_t>(std::llround(static_cast<double>(height) * s), 1, largest)};
}

// Whether `picture` is as large as `width` × `height`, give or take the pixel a decoder rounds off.
bool covers(const Picture& picture, double width, double height) {
    return static_cast<double>(picture.width) + 1 >= width &&
           static_cast<double>(picture.height) + 1 >= height;
}

}  // namespace

// The decoding side: touched by one background task at a time, since one decode runs at a time.
struct CanvasPictures::Worker {
    explicit Worker(MediaServices services) : media(services) {}

    // The frame's picture decoded to be drawn `width` × `height` pixels large; nullptr when it cannot be.
    SharedPicture decode(const GIFFrame& frame, int64_t width, int64_t height) {
        try {
            // One clip stays open, so that stepping through it decodes forward instead of seeking anew;
            // another clip closes it.
            if (!renderer || (frame.time && frame.url != clip)) {
                renderer = std::make_unique<Renderer>(media, GIFOptions{}, false);
                renderer->forFewPictures();
                clip.clear();
            }
            if (frame.time) {
                clip = frame.url;
            }
            return withFileAccess(frame.url, [&] {
                return renderer->sourcePicture(
                    frame, SizeF{static_cast<double>(width), static_cast<double>(height)});
            });
        } catch (...) {
            // The preview stays; the clip is opened afresh next time.
            renderer.reset();
            return nullptr;
        }
    }

    MediaServices media;  // the renderer keeps a reference to it
    std::unique_ptr<Renderer> renderer;
    std::filesystem::path clip;
};

bool CanvasPictures::Key::sameSource(const Key& other) const {
    return id == other.id && url == other.url && time == other.time;
}

bool CanvasPictures::Key::operator==(const Key& other) const {
    return sameSource(other) && width == other.width && height == other.height;
}

CanvasPictures::CanvasPictures(const ToolView& tool, MediaServices media, Dispatcher& dispatcher,
                               Background& background)
    : tool_(tool),
      dispatcher_(dispatcher),
      background_(background),
      worker_(std::make_shared<Worker>(media)),
      alive_(std::make_shared<bool>(true)) {}

CanvasPictures::~CanvasPictures() {
    *alive_ = false;
}

int64_t CanvasPictures::bytes() const noexcept {
    int64_t total = 0;
    for (const Entry& entry : entries_) {
        total += entry.picture ? static_cast<int64_t>(entry.picture->rgba.size()) : 0;
    }
    return total;
}

CanvasPictures::Shown CanvasPictures::picture(const GIFFrame& frame, int64_t width, int64_t height) {
    const auto [w, h] = bounded(width, height, largestSide);
    const SharedPicture& preview = frame.thumbnail;
    // A preview as large as the drawing, or as the picture itself (a small image), is as sharp as any.
    if (preview && (covers(*preview, static_cast<double>(w), static_cast<double>(h)) ||
                    covers(*preview, frame.size.width, frame.size.height))) {
        wanted_.reset();
        return {preview, true};
    }
    const Key key{frame.id, frame.url, frame.time, w, h};
    last_ = key;
    if (Entry* entry = find(key)) {
        entry->used = ++clock_;
        wanted_.reset();
        // A picture that could not be decoded leaves the preview, and is not asked for again.
        return {entry->picture ? entry->picture : preview, true};
    }
    if (tool_.originalValues().empty()) {
        wanted_ = Wanted{key, frame};
        if (!inFlight_) {
            launch();
        }
    }
    return {atHand(frame, key), false};
}

CanvasPictures::Entry* CanvasPictures::find(const Key& key) {
    auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.key == key; });
    return found == entries_.end() ? nullptr : &*found;
}

SharedPicture CanvasPictures::atHand(const GIFFrame& frame, const Key& key) const {
    // The smallest picture of the frame as large as the drawing, else the largest.
    SharedPicture best = frame.thumbnail;
    auto area = [](const SharedPicture& p) { return p ? p->width * p->height : 0; };
    auto fits = [&](const SharedPicture& p) {
        return p && covers(*p, static_cast<double>(key.width), static_cast<double>(key.height));
    };
    for (const Entry& entry : entries_) {
        const SharedPicture& candidate = entry.picture;
        if (!candidate || !entry.key.sameSource(key)) {
            continue;
        }
        const bool better = fits(candidate) ? !fits(best) || area(candidate) < area(best)
                                            : !fits(best) && area(candidate) > area(best);
        if (better) {
            best = candidate;
        }
    }
    return best;
}

void CanvasPictures::launch() {
    inFlight_ = wanted_->key;
    background_.run(Background::Priority::userInitiated,
                    [this, worker = worker_, frame = wanted_->frame, key = wanted_->key,
                     &dispatcher = dispatcher_, alive = alive_] {
                        SharedPicture decoded = worker->decode(frame, key.width, key.height);
                        dispatcher.post([this, alive, key, decoded = std::move(decoded)] {
                            if (*alive) {
                                arrived(key, decoded);
                            }
                        });
                    });
}

void CanvasPictures::arrived(const Key& key, SharedPicture picture) {
    inFlight_.reset();
    keep(Entry{key, std::move(picture), ++clock_});
    if (wanted_ && wanted_->key == key) {
        wanted_.reset();
        observers_.notify();
        return;
    }
    // Requests made meanwhile wait for this one; only the latest is decoded, if its frame is still shown.
    const GIFFrame* shown = tool_.displayed();
    if (wanted_ && (shown == nullptr || shown->id != wanted_->key.id)) {
        wanted_.reset();
    }
    if (wanted_ && !find(wanted_->key)) {
        launch();
    }
}

void CanvasPictures::keep(Entry entry) {
    std::erase_if(entries_, [&](const Entry& e) { return e.key == entry.key; });
    const Key added = entry.key;
    entries_.push_back(std::move(entry));
    while (entries_.size() > capacity || bytes() > byteBudget) {
        // The least recently used goes first; never the one just kept nor the one the canvas asked for last.
        auto victim = entries_.end();
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->key == added || (last_ && it->key == *last_)) {
                continue;
            }
            if (victim == entries_.end() || it->used < victim->used) {
                victim = it;
            }
        }
        if (victim == entries_.end()) {
            break;
        }
        entries_.erase(victim);
    }
}
