// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/Drawing.h"
#include "platform/ImageDecoder.h"
#include "platform/MediaServices.h"
#include "platform/PlatformError.h"
#include "platform/VideoDecoder.h"

// Hand-written fakes of the platform's media services, recording what the code under test asks for.
namespace mediafakes {

using RGBA = std::array<uint8_t, 4>;

inline SharedPicture solid(int64_t width, int64_t height, RGBA colour, bool hasAlpha = false) {
    auto picture = std::make_shared<Picture>();
    picture->width = width;
    picture->height = height;
    picture->hasAlpha = hasAlpha;
    picture->rgba.resize(static_cast<size_t>(width * height * 4));
    for (size_t i = 0; i < picture->rgba.size(); i += 4) {
        std::copy(colour.begin(), colour.end(), picture->rgba.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return picture;
}

// An opaque picture in which nearly every pixel has its own colour.
inline SharedPicture gradient(int64_t width, int64_t height) {
    auto picture = std::make_shared<Picture>();
    picture->width = width;
    picture->height = height;
    picture->rgba.resize(static_cast<size_t>(width * height * 4));
    for (int64_t y = 0; y < height; ++y) {
        for (int64_t x = 0; x < width; ++x) {
            uint8_t* p = picture->rgba.data() + 4 * (y * width + x);
            p[0] = static_cast<uint8_t>(x * 255 / std::max<int64_t>(1, width - 1));
            p[1] = static_cast<uint8_t>(y * 255 / std::max<int64_t>(1, height - 1));
            p[2] = static_cast<uint8_t>((x * 7 + y * 13) % 256);
            p[3] = 255;
        }
    }
    return picture;
}

// (width, height) scaled down, aspect kept, so that it fits inside box; a smaller size stays.
inline std::pair<int64_t, int64_t> fitted(double width, double height, double boxWidth, double boxHeight) {
    double s = std::min({1.0, boxWidth / width, boxHeight / height});
    return {std::max<int64_t>(1, std::llround(width * s)), std::max<int64_t>(1, std::llround(height * s))};
}

// ---- still images ----

struct FakeImage {
    std::optional<ImageProperties> properties = ImageProperties{64, 32, std::nullopt};
    int64_t uprightWidth = 64;  // size of the decoded, upright picture
    int64_t uprightHeight = 32;
    RGBA colour{200, 100, 50, 255};
    bool hasAlpha = false;
    bool decodable = true;
    // The decoded picture at the size asked for, in place of a solid `colour`.
    std::function<SharedPicture(int64_t width, int64_t height)> pattern{};
};

class FakeImageDecoder : public ImageDecoder {
public:
    std::map<std::string, FakeImage> files;
    int opens = 0;
    std::vector<int64_t> maxima;  // every `maximum` asked of a source
    // Whether the export may decode ahead on threads of its own; tests that set it must not make two
    // decodes meet on these counters.
    bool concurrentDecodes = false;

    bool concurrent() const override { return concurrentDecodes; }

    std::unique_ptr<ImageSource> open(const std::filesystem::path& file) override {
        ++opens;
        auto found = files.find(file.string());
        if (found == files.end()) {
            return nullptr;
        }
        return std::make_unique<Source>(*this, found->second);
    }

private:
    class Source : public ImageSource {
    public:
        Source(FakeImageDecoder& owner, FakeImage image) : owner_(owner), image_(std::move(image)) {}
        std::optional<ImageProperties> properties() override { return image_.properties; }
        SharedPicture picture(int64_t maximum) override {
            owner_.maxima.push_back(maximum);
            if (!image_.decodable) {
                return nullptr;
            }
            auto m = static_cast<double>(maximum);
            auto [w, h] = fitted(static_cast<double>(image_.uprightWidth),
                                 static_cast<double>(image_.uprightHeight), m, m);
            return image_.pattern ? image_.pattern(w, h) : solid(w, h, image_.colour, image_.hasAlpha);
        }

    private:
        FakeImageDecoder& owner_;
        FakeImage image_;
    };
};

// ---- video ----

struct FakeClip {
    bool track = true;
    double duration = 1.0;
    SizeF natural{640, 360};
    AffineTransform transform;
    std::set<int64_t> failing;  // time values whose picture cannot be decoded
    // Colour of the picture at a time; by default every time has its own.
    std::function<RGBA(MediaTime)> colour = [](MediaTime t) {
        return RGBA{static_cast<uint8_t>(t.value * 10 % 256), 100, 200, 255};
    };
    // Called at the start of every picture request, e.g. to cancel at an exact point.
    std::function<void(MediaTime)> onPicture;
    // The picture at a time at the size asked for, in place of a solid `colour`.
    std::function<SharedPicture(MediaTime, int64_t width, int64_t height)> pattern{};
    // An animated picture's own frames; none for a clip.
    std::vector<SourceFrame> own{};
};

class FakeVideoDecoder : public VideoDecoder {
public:
    std::map<std::string, FakeClip> clips;
    int opens = 0;
    // Whether sources keep their last picture (VideoSource::keep), and each kept one's bytes.
    bool keeps = true;
    int64_t keptBytes = 1000;
    std::atomic<int> keptPictures = 0;  // pictures given by kept ones, from any thread
    // The call log of every source, in order: "max WxH" and "picture VALUE/SCALE".
    std::vector<std::string> calls;

    std::unique_ptr<VideoSource> open(const std::filesystem::path& file) override {
        ++opens;
        auto found = clips.find(file.string());
        if (found == clips.end()) {
            throw PlatformError("No such file or directory");
        }
        return std::make_unique<Source>(*this, found->second);
    }

private:
    class Source : public VideoSource {
    public:
        Source(FakeVideoDecoder& owner, FakeClip clip) : owner_(owner), clip_(std::move(clip)) {}
        bool hasVideoTrack() const override { return clip_.track; }
        double duration() const override { return clip_.duration; }
        SizeF naturalSize() const override { return clip_.natural; }
        AffineTransform transform() const override { return clip_.transform; }
        std::vector<SourceFrame> ownFrames() const override { return clip_.own; }
        void setMaximumSize(int64_t width, int64_t height) override {
            boxWidth_ = width;
            boxHeight_ = height;
            owner_.calls.push_back("max " + std::to_string(width) + "x" + std::to_string(height));
        }
        SharedPicture picture(MediaTime time) override {
            owner_.calls.push_back("picture " + std::to_string(time.value) + "/" +
                                   std::to_string(time.timescale));
            if (clip_.onPicture) {
                clip_.onPicture(time);
            }
            if (clip_.failing.contains(time.value)) {
                last_.reset();
                throw PlatformError("Cannot decode frame " + std::to_string(time.value));
            }
            last_ = time;
            return at(clip_, time, boxWidth_, boxHeight_);
        }
        SharedKept keep() override {
            if (!owner_.keeps || !last_) {
                return nullptr;
            }
            return std::make_shared<Kept>(owner_, clip_, *last_);
        }

    private:
        static SharedPicture at(const FakeClip& clip, MediaTime time, int64_t boxWidth, int64_t boxHeight) {
            SizeF upright = clip.transform.apply(clip.natural);
            auto [w, h] = fitted(upright.width, upright.height, static_cast<double>(boxWidth),
                                 static_cast<double>(boxHeight));
            return clip.pattern ? clip.pattern(time, w, h) : solid(w, h, clip.colour(time));
        }

        class Kept : public KeptPicture {
        public:
            Kept(FakeVideoDecoder& owner, FakeClip clip, MediaTime time)
                : owner_(owner), clip_(std::move(clip)), time_(time), bytes_(owner.keptBytes) {}
            SharedPicture picture(int64_t width, int64_t height) const override {
                ++owner_.keptPictures;
                return at(clip_, time_, width, height);
            }
            int64_t bytes() const override { return bytes_; }
            MediaTime time() const { return time_; }

        private:
            FakeVideoDecoder& owner_;
            FakeClip clip_;
            MediaTime time_;
            int64_t bytes_;
        };

        FakeVideoDecoder& owner_;
        FakeClip clip_;
        int64_t boxWidth_ = 1 << 20;
        int64_t boxHeight_ = 1 << 20;
        std::optional<MediaTime> last_;
    };
};

// ---- drawing ----

// Draws with nearest-neighbour sampling and premultiplied source-over: enough to see where and what
// the renderer draws.
class FakeDrawing : public Drawing {
public:
    bool fail = false;
    int canvases = 0;
    std::vector<RectF> rects;  // every rectangle drawn into
    std::vector<std::pair<int64_t, int64_t>> pictureSizes;
    std::function<void()> onDraw;  // called before each draw, e.g. to cancel at an exact point

    // Canvases are drawn on from several threads at once, as Qt's are.
    std::unique_ptr<Canvas> canvas(uint8_t* buffer, int64_t width, int64_t height) override {
        if (fail) {
            return nullptr;
        }
        std::lock_guard lock(mutex_);
        ++canvases;
        return std::make_unique<FakeCanvas>(*this, buffer, width, height);
    }

private:
    class FakeCanvas : public Canvas {
    public:
        FakeCanvas(FakeDrawing& owner, uint8_t* buffer, int64_t width, int64_t height)
            : owner_(owner), buffer_(buffer), width_(width), height_(height) {}

        void fill(uint8_t r, uint8_t g, uint8_t b) override {
            for (int64_t i = 0; i < width_ * height_; ++i) {
                uint8_t* p = buffer_ + 4 * i;
                p[0] = r;
                p[1] = g;
                p[2] = b;
                p[3] = 255;
            }
        }

        void draw(const Picture& picture, RectF rect) override {
            {
                std::lock_guard lock(owner_.mutex_);
                if (owner_.onDraw) {
                    owner_.onDraw();
                }
                owner_.rects.push_back(rect);
                owner_.pictureSizes.emplace_back(picture.width, picture.height);
            }
            if (rect.width <= 0 || rect.height <= 0) {
                return;
            }
            for (int64_t y = 0; y < height_; ++y) {
                double v = (y + 0.5 - rect.y) / rect.height;
                if (v < 0 || v >= 1) {
                    continue;
                }
                for (int64_t x = 0; x < width_; ++x) {
                    double u = (x + 0.5 - rect.x) / rect.width;
                    if (u < 0 || u >= 1) {
                        continue;
                    }
                    auto px = static_cast<int64_t>(u * static_cast<double>(picture.width));
                    auto py = static_cast<int64_t>(v * static_cast<double>(picture.height));
                    const uint8_t* s = picture.rgba.data() + 4 * (py * picture.width + px);
                    uint8_t* d = buffer_ + 4 * (y * width_ + x);
                    unsigned keep = 255u - s[3];
                    for (int c = 0; c < 4; ++c) {
                        d[c] = static_cast<uint8_t>(s[c] + (d[c] * keep + 127) / 255);
                    }
                }
            }
        }

    private:
        FakeDrawing& owner_;
        uint8_t* buffer_;
        int64_t width_;
        int64_t height_;
    };

    std::mutex mutex_;
};

// The three fakes, bundled as the services the code under test takes.
struct FakeServices {
    FakeImageDecoder images;
    FakeVideoDecoder video;
    FakeDrawing drawing;
    MediaServices services{images, video, drawing};
};

}  // namespace mediafakes
