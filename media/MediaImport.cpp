// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <optional>
#include <cctype>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "encoder/Cancellation.h"
#include "media/EncodePipeline.h"
#include "media/GIFMedia.h"
#include "media/SizeEstimate.h"
#include "platform/ImageDecoder.h"
#include "platform/PlatformError.h"
#include "platform/VideoDecoder.h"
#include "core/FileHelpers.h"
#include "core/ToolError.h"

namespace {

constexpr int64_t kImagePreviewLimit = 400;
constexpr int64_t kVideoPreviewBox = 320;
constexpr double kLongestClip = 30.001;
constexpr double kCountTolerance = 0.00001;
constexpr double kShortestTail = 0.02;
constexpr int64_t kKeptBytes = int64_t{64} << 20;
constexpr int64_t kPaletteSpare = 4;  // the share of the kept budget the palette's pictures leave

const char* const kUnreadableImage = "Unsupported or unreadable image.";
const char* const kTooLong = "Video clips must be 30 seconds or shorter.";

std::string lowerExtension(const std::filesystem::path& url) {
    std::string extension = url.extension().string();
    if (!extension.empty() && extension.front() == '.') {
        extension.erase(0, 1);
    }
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

bool isImageExtension(const std::string& extension) {
    const std::vector<std::string>& images = imageExtensions();
    return std::find(images.begin(), images.end(), extension) != images.end();
}

std::string notOpenable(const std::filesystem::path& url) {
    return url.filename().string() + " isn’t an image or video OrviGIF can open.";
}

std::vector<GIFFrame> loadImage(ImageDecoder& images, const std::filesystem::path& url) {
    std::unique_ptr<ImageSource> source = images.open(url);
    if (!source) {
        // A file that is not there, or not readable, is reported in the system's words.
        if (std::optional<std::string> reason = whyUnreadable(url)) {
            throw ToolError(*reason);
        }
        throw ToolError(kUnreadableImage);
    }
    std::optional<ImageProperties> properties = source->properties();
    if (!properties || properties->pixelWidth <= 0 || properties->pixelHeight <= 0) {
        throw ToolError(kUnreadableImage);
    }
    // Orientations 5...8 turn the picture by a quarter turn.
    bool quarterTurn = properties->orientation && *properties->orientation >= 5;
    if (properties->tooLarge) {
        const int64_t shownWidth = quarterTurn ? properties->pixelHeight : properties->pixelWidth;
        const int64_t shownHeight = quarterTurn ? properties->pixelWidth : properties->pixelHeight;
        throw ToolError("This image is too large (" + std::to_string(shownWidth) + " × " +
                        std::to_string(shownHeight) + " pixels).");
    }
    SharedPicture preview = GIFMedia::thumbnail(*source, kImagePreviewLimit);
    if (!preview) {
        throw ToolError(kUnreadableImage);
    }
    auto width = static_cast<double>(properties->pixelWidth);
    auto height = static_cast<double>(properties->pixelHeight);

    GIFFrame frame;
    frame.url = url;
    frame.size = quarterTurn ? SizeF{height, width} : SizeF{width, height};
    frame.thumbnail = std::move(preview);
    return {std::move(frame)};
}

GIFFrame videoFrame(const std::filesystem::path& url, MediaTime t, SizeF size, SharedPicture preview,
                    double duration) {
    GIFFrame frame;
    frame.url = url;
    frame.time = t;
    frame.size = size;
    frame.thumbnail = std::move(preview);
    frame.duration = duration;
    return frame;
}

// The time of frame k: k / fps from the start of the clip, or from the part's start.
MediaTime frameTime(const std::optional<GIFMedia::ClipPart>& part, int64_t k, int32_t fps) {
    if (!part || part->start.value == 0) {
        return {k, fps};
    }
    const MediaTime& start = part->start;
    return {start.value * fps + k * start.timescale, start.timescale * fps};
}

// Keeps, as a clip's frames are decoded in order, the pictures its estimate writes at full size
// (GIFMedia::ClipPicks, as though the clip began the document) and the frames they are written after:
// the one after the first, the one before each other. Also the frames the export's palette is made of
// when the clip is the whole document (EncodePipeline::paletteFrames): a palette from previews puts
// a screen's exact flat colours on other entries than the export's and dithers them differently.
class Keeper {
public:
    Keeper(VideoSource& source, GIFMedia::KeptBudget& budget, int64_t count)
        : source_(source),
          budget_(budget),
          picks_(static_cast<size_t>(count), true),
          count_(count),
          palette_(EncodePipeline::paletteFrames(count)) {}

    // After frame i, the last of `frames`, was decoded from the source at `seconds`; `next` is the
    // time of frame i + 1.
    void decoded(std::vector<GIFFrame>& frames, int64_t i, double seconds, double next) {
        GIFFrame& frame = frames.back();
        if (picks_.looksAt(seconds, i + 1 == count_)) {
            const bool taken = i == 0 || !GIFMedia::flatPicture(frame.thumbnail);
            picks_.decided(seconds, taken);
            if (taken) {
                keep(frame);
            } else if (neighbourOnly_ == i - 1) {
                frames[static_cast<size_t>(i - 1)].kept.reset();
            }
        }
        neighbourOnly_.reset();
        // The palette's pictures leave a quarter of the budget to the picks of clips imported later.
        if (!frame.kept && std::binary_search(palette_.begin(), palette_.end(), i)) {
            frame.kept = budget_.admit(source_.keep(), budget_.limit() / kPaletteSpare);
        }
        if (!frame.kept && i + 1 < count_ && (i == 1 || picks_.looksAt(next, i + 2 == count_))) {
            keep(frame);
            if (i != 1) {
                neighbourOnly_ = i;
            }
        }
    }

private:
    void keep(GIFFrame& frame) { frame.kept = budget_.admit(source_.keep()); }

    VideoSource& source_;
    GIFMedia::KeptBudget& budget_;
    GIFMedia::ClipPicks picks_;
    int64_t count_;
    std::optional<int64_t> neighbourOnly_;  // kept only for the next pick, which may be passed over
    std::vector<int64_t> palette_;
};

std::vector<GIFFrame> loadVideo(VideoDecoder& video, const std::filesystem::path& url, int32_t fps,
                                GIFMedia::ClipPreviews previews,
                                const std::optional<GIFMedia::ClipPart>& part, GIFMedia::KeptBudget& budget) {
    std::unique_ptr<VideoSource> source = video.open(url);
    if (!source->hasVideoTrack()) {
        throw ToolError("This file has no readable video track.");
    }
    const double whole = source->duration();
    if (!std::isfinite(whole) || whole <= 0) {
        throw ToolError(kTooLong);
    }
    // The length taken: the whole clip, or the part of it from the part's start.
    double d = whole;
    if (part) {
        const double start = part->start.seconds();
        if (start >= whole) {
            throw ToolError("This clip ends before the start time.");
        }
        d = whole - start;
        if (part->length) {
            d = std::min(d, *part->length);
        }
    }
    if (d <= 0 || d > kLongestClip) {
        throw ToolError(kTooLong);
    }
    SizeF size = source->transform().apply(source->naturalSize());
    source->setMaximumSize(kVideoPreviewBox, kVideoPreviewBox);

    double step = 1.0 / fps;
    auto count = std::max<int64_t>(1, static_cast<int64_t>(std::ceil(fps * d - kCountTolerance)));
    std::vector<GIFFrame> frames;
    frames.reserve(static_cast<size_t>(count));
    const bool every = previews == GIFMedia::ClipPreviews::every;
    Keeper keeper(*source, budget, count);
    for (int64_t i = 0; i < count; ++i) {
        checkCancellation();
        const MediaTime t = frameTime(part, i, fps);
        const double left = d - static_cast<double>(i) / fps;
        // Without previews only the first picture and that of a last, shorter frame are needed: the
        // latter may be missing, and then the tail shows the frame before it.
        if (!every && i > 0 && !(i == count - 1 && step > left)) {
            frames.push_back(videoFrame(url, t, size, nullptr, std::min(left, step)));
            continue;
        }
        SharedPicture picture;
        try {
            picture = source->picture(t);
            if (!picture) {
                throw PlatformError("The video decoder returned no picture.");
            }
        } catch (const PlatformError&) {
            // A clip often ends before its last partial interval has a picture of its own: show the
            // previous one for the rest of the clip instead of failing the whole import.
            if (i > 0 && !frames.empty() && step > left) {
                GIFFrame tail = frames.back();
                tail.id = Uuid::make();
                tail.duration = std::max(left, kShortestTail);
                frames.push_back(std::move(tail));
                continue;
            }
            throw;
        }
        frames.push_back(videoFrame(url, t, size, std::move(picture), std::min(left, step)));
        if (every) {
            keeper.decoded(frames, i, t.seconds(), frameTime(part, i + 1, fps).seconds());
        }
    }
    return frames;
}

// The frames of a file's own, and their total length; nothing when the file holds no animation.
struct Animation {
    std::unique_ptr<VideoSource> source;
    std::vector<SourceFrame> frames;
    double length = 0;
};

std::optional<Animation> openAnimation(VideoDecoder& video, const std::filesystem::path& url) {
    Animation animation;
    try {
        animation.source = video.open(url);
    } catch (const PlatformError&) {
        return std::nullopt;
    }
    if (!animation.source) {
        return std::nullopt;
    }
    animation.frames = animation.source->ownFrames();
    if (animation.frames.size() < 2) {
        return std::nullopt;
    }
    for (const SourceFrame& frame : animation.frames) {
        animation.length += frame.duration;
    }
    return animation;
}

// The frames of an animated picture, each with its own duration and the picture the file shows then;
// nothing when the file holds no animation, so that it is read as a still image. With a part, the frames
// shown from its start to its end, the first and last cut to it.
std::optional<std::vector<GIFFrame>> loadAnimation(VideoDecoder& video, const std::filesystem::path& url,
                                                   GIFMedia::ClipPreviews previews,
                                                   const std::optional<GIFMedia::ClipPart>& part) {
    std::optional<Animation> animation = openAnimation(video, url);
    if (!animation) {
        return std::nullopt;
    }
    const double total = animation->length;
    if (!std::isfinite(total)) {
        throw ToolError(kTooLong);
    }
    double start = 0;
    double end = total;
    if (part) {
        start = part->start.seconds();
        if (start >= total) {
            throw ToolError("This clip ends before the start time.");
        }
        if (part->length) {
            end = std::min(end, start + *part->length);
        }
    }
    if (end - start > kLongestClip) {
        throw ToolError(kTooLong);
    }
    VideoSource& source = *animation->source;
    const SizeF size = source.transform().apply(source.naturalSize());
    source.setMaximumSize(kVideoPreviewBox, kVideoPreviewBox);
    const bool every = previews == GIFMedia::ClipPreviews::every;
    std::vector<GIFFrame> frames;
    for (const SourceFrame& frame : animation->frames) {
        const double from = frame.time.seconds();
        const double to = from + frame.duration;
        if (to <= start || from >= end) {
            continue;
        }
        checkCancellation();
        // A frame cut by the part's start begins there; its picture is the same.
        const MediaTime time = from < start && part ? part->start : frame.time;
        SharedPicture picture;
        if (every || frames.empty()) {
            picture = source.picture(time);
            if (!picture) {
                throw PlatformError("The video decoder returned no picture.");
            }
        }
        const bool cut = from < start || to > end;
        const double duration = cut ? std::min(to, end) - std::max(from, start) : frame.duration;
        // A frame cut to under 2/100 s would only flash: the part begins or ends with its neighbour.
        if (cut && duration < kShortestTail && (from < start ? to < end : !frames.empty())) {
            continue;
        }
        frames.push_back(videoFrame(url, time, size, std::move(picture), duration));
    }
    if (frames.empty()) {
        throw ToolError("This clip ends before the start time.");
    }
    return frames;
}

}  // namespace

namespace GIFMedia {

std::vector<GIFFrame> load(const MediaServices& services, const std::filesystem::path& url, int32_t fps,
                           ClipPreviews previews, const std::optional<ClipPart>& part, KeptBudget& budget) {
    return withFileAccess(url, [&]() -> std::vector<GIFFrame> {
        std::string extension = lowerExtension(url);
        if (videoExtensions().contains(extension)) {
            return loadVideo(services.video, url, fps, previews, part, budget);
        }
        if (isImageExtension(extension)) {
            if (animatedImageExtensions().contains(extension)) {
                if (std::optional<std::vector<GIFFrame>> frames =
                        loadAnimation(services.video, url, previews, part)) {
                    return std::move(*frames);
                }
            }
            return loadImage(services.images, url);
        }
        throw ToolError(notOpenable(url));
    });
}

std::optional<double> longClipLength(const MediaServices& services, const std::filesystem::path& url) {
    const std::string extension = lowerExtension(url);
    const bool animated = animatedImageExtensions().contains(extension);
    if (!videoExtensions().contains(extension) && !animated) {
        return std::nullopt;
    }
    try {
        return withFileAccess(url, [&]() -> std::optional<double> {
            double whole = 0;
            if (animated) {
                std::optional<Animation> animation = openAnimation(services.video, url);
                if (!animation) {
                    return std::nullopt;
                }
                whole = animation->length;
            } else {
                std::unique_ptr<VideoSource> source = services.video.open(url);
                if (!source || !source->hasVideoTrack()) {
                    return std::nullopt;
                }
                whole = source->duration();
            }
            if (!std::isfinite(whole) || whole <= kLongestClip) {
                return std::nullopt;
            }
            return whole;
        });
    } catch (const TaskCancelled&) {
        throw;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

KeptBudget::KeptBudget(int64_t bytes) : state_(std::make_shared<State>()) {
    state_->limit = bytes;
}

SharedKept KeptBudget::admit(SharedKept picture, int64_t spare) {
    if (!picture) {
        return nullptr;
    }
    const int64_t bytes = picture->bytes();
    int64_t used = state_->used.load();
    do {
        if (used + bytes + spare > state_->limit) {
            return nullptr;
        }
    } while (!state_->used.compare_exchange_weak(used, used + bytes));
    // Gives its bytes back when the last frame that shares it goes.
    struct Held {
        Held(SharedKept p, std::shared_ptr<State> s, int64_t b)
            : picture(std::move(p)), state(std::move(s)), bytes(b) {}
        ~Held() { state->used -= bytes; }
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;
        SharedKept picture;
        std::shared_ptr<State> state;
        int64_t bytes;
    };
    auto held = std::make_shared<Held>(std::move(picture), state_, bytes);
    return SharedKept(held, held->picture.get());
}

int64_t KeptBudget::used() const noexcept {
    return state_->used.load();
}

int64_t KeptBudget::limit() const noexcept {
    return state_->limit;
}

KeptBudget& keptBudget() {
    static KeptBudget budget(kKeptBytes);
    return budget;
}

SharedPicture thumbnail(ImageSource& source, int64_t maximum) {
    return source.picture(maximum);
}

}  // namespace GIFMedia
