#include "media/RenderAhead.h"

#include <stdexcept>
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

void RenderAhead::work(std::stop_token stop) {
    // The worker's own stop, requested when the caller is done, makes a draw not yet begun give up.
    CancellationScope scope(stop);
    for (const GIFFrame* frame : order_) {
        {
            std::unique_lock lock(mutex_);
            if (!changed_.wait(lock, stop, [this] { return !ready_.has_value(); })) {
                return;
            }
        }
        bool failed = false;
        try {
            GIFRaster raster = renderer_.draw(*frame);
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
