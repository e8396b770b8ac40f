// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/RenderAhead.h"

#include <algorithm>
#include <deque>
#include <future>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "encoder/Cancellation.h"
#include "media/Renderer.h"

RenderAhead::RenderAhead(Renderer& renderer, std::vector<const GIFFrame*> order, bool ahead)
    : renderer_(renderer), order_(std::move(order)) {
    if (ahead && !order_.empty()) {
        worker_ = std::jthread([this](std::stop_token stop) { work(std::move(stop)); });
    }
}

RenderAhead::~RenderAhead() = default;

GIFRaster RenderAhead::next() {
    checkCancellation();
    if (taken_ >= order_.size()) {
        throw std::out_of_range("No frame left to draw.");
    }
    const size_t position = taken_++;
    if (!worker_.joinable()) {
        return renderer_.draw(*order_[position]);
    }
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return ready_.has_value() || failure_ != nullptr; });
    if (!ready_) {
        std::rethrow_exception(failure_);
    }
    GIFRaster raster = std::move(*ready_);
    ready_.reset();
    lock.unlock();
    changed_.notify_all();
    return raster;
}

namespace {

// Still pictures decoded at once, from the frame being drawn on: a photograph's decoding is the slow
// part of its frame, and each decoder is single-threaded. Each costs some 17 MB for a 12-megapixel JPEG
// drawn at 1280 × 960; two take 60 of them from 6.8 to 5.7 s, three to 4.9 s but past the memory of
// ffmpeg's own export of them.
size_t picturesAhead() {
    return std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 2);
}

}  // namespace

void RenderAhead::work(std::stop_token stop) {
    // The worker's own stop, requested when the caller is done, makes a draw not yet begun give up.
    CancellationScope scope(stop);
    // Pictures being decoded for the frames at these positions of `order_`, first the next to draw.
    std::deque<std::pair<size_t, std::shared_future<SharedPicture>>> pictures;
    size_t launched = 0;  // positions before this one have been considered for decoding ahead
    const size_t window = picturesAhead();
    for (size_t k = 0; k < order_.size(); ++k) {
        const GIFFrame* frame = order_[k];
        for (; launched < order_.size() && launched < k + window; ++launched) {
            const GIFFrame* later = order_[launched];
            if (!renderer_.decodesAhead(*later)) {
                continue;
            }
            // A frame drawn twice in a row (the palette's last and the first written) is decoded once:
            // two decodes of one large photo at the same time would double the memory it takes.
            auto same = std::find_if(pictures.begin(), pictures.end(),
                                     [&](const auto& entry) { return order_[entry.first] == later; });
            if (same != pictures.end()) {
                pictures.emplace_back(launched, same->second);
                continue;
            }
            try {
                pictures.emplace_back(launched, std::async(std::launch::async, [this, later] {
                                                    return renderer_.stillPicture(*later);
                                                }).share());
            } catch (const std::system_error&) {
                // No thread to spare: that frame decodes its own picture when drawn.
            }
        }
        {
            std::unique_lock lock(mutex_);
            if (!changed_.wait(lock, stop, [this] { return !ready_.has_value(); })) {
                return;
            }
        }
        bool failed = false;
        try {
            GIFRaster raster = [&] {
                if (!pictures.empty() && pictures.front().first == k) {
                    std::shared_future<SharedPicture> picture = std::move(pictures.front().second);
                    pictures.pop_front();
                    return renderer_.draw(*frame, picture);
                }
                return renderer_.draw(*frame);
            }();
            std::lock_guard lock(mutex_);
            ready_ = std::move(raster);
        } catch (...) {
            std::lock_guard lock(mutex_);
            failure_ = std::current_exception();
            failed = true;
        }
        changed_.notify_all();
        if (failed) {
            return;
        }
    }
}
