// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/animation/GifAnimationReader.h"

#include "platform/PlatformError.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// The most pixels of a canvas, the cap of still images.
constexpr int64_t kLargestCanvasPixels = int64_t{64} << 20;

// DGifCloseFile also closes the file descriptor that openGif() handed over, so nothing else may
// close it.
struct GifCloser {
    void operator()(GifFileType* gif) const noexcept { DGifCloseFile(gif, nullptr); }
};
using Gif = std::unique_ptr<GifFileType, GifCloser>;

// GifErrorString returns null for a code it does not know, which the fallback text covers.
[[noreturn]] void fail(int giflibError) {
    const char* text = GifErrorString(giflibError);
    throw PlatformError(text != nullptr ? text : "Failed to read the GIF");
}

// DGifGetImageDesc keeps a copy of every descriptor read; only the latest is needed. The count goes
// back to zero too, or the next descriptor would be stored past the end of a new one-entry array.
void forgetSavedImages(GifFileType* gif) {
    GifFreeSavedImages(gif);
    gif->ImageCount = 0;
}

// Leaves the reader before the first record, with the screen size and global colours read.
// O_CLOEXEC keeps the descriptor out of programs started later.
Gif openGif(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw PlatformError(std::strerror(errno));
    }
    int error = 0;
    Gif gif(DGifOpenFileHandle(fd, &error));  // closes the descriptor when it fails
    if (!gif) {
        fail(error);
    }
    return gif;
}

}  // namespace

// Frames are made in two passes over the file. scan() uses a handle of its own to list the delays
// and the size, and draw() then moves gif forward one image per call, drawing over what canvas
// already holds. A frame's disposal is only recorded when it is drawn, and the next draw carries
// it out before putting down its own pixels, so canvas keeps showing the frame in between.
struct GifAnimationReader::State {
    std::filesystem::path file;
    Gif gif;
    int64_t width = 0, height = 0;
    std::vector<int64_t> delays;
    std::vector<uint8_t> canvas;
    std::vector<uint8_t> saved;  // the canvas before a "restore to previous" frame
    std::vector<GifPixelType> line;
    // What the frame before the next one leaves behind.
    int disposal = DISPOSAL_UNSPECIFIED;
    int64_t left = 0, top = 0, right = 0, bottom = 0;

    void scan();
    void draw();
    void dispose();
};

// scan() must come first, as it sets the width and height that size the canvas.
GifAnimationReader::GifAnimationReader(const std::filesystem::path& file)
    : state_(std::make_unique<State>()) {
    state_->file = file;
    state_->scan();
    state_->gif = openGif(file);
    state_->canvas.assign(static_cast<size_t>(state_->width * state_->height * 4), 0);
}

GifAnimationReader::~GifAnimationReader() = default;

// Reads the delays of the whole frames, skipping their pixels, and the canvas size.
void GifAnimationReader::State::scan() {
    Gif reading = openGif(file);
    GifFileType* g = reading.get();
    // A graphic control block comes before the image it describes, so its delay waits here and
    // goes back to zero once used; an image without one gets 0.
    int64_t pendingDelay = 0;
    int64_t extentWidth = 0, extentHeight = 0;
    int error = 0;
    // Errors end the loop instead of throwing, so that frames read whole before a cut are kept. A
    // break inside the switch leaves only the switch or the inner loop, hence the done flag.
    for (bool done = false; !done;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(g, &type) == GIF_ERROR) {
            error = g->Error;
            break;
        }
        switch (type) {
            case IMAGE_DESC_RECORD_TYPE: {
                if (DGifGetImageDesc(g) == GIF_ERROR) {
                    error = g->Error;
                    done = true;
                    break;
                }
                int codeSize = 0;
                GifByteType* block = nullptr;
                if (DGifGetCode(g, &codeSize, &block) == GIF_ERROR) {
                    error = g->Error;
                    done = true;
                    break;
                }
                // Steps over the compressed blocks without decoding them. The frame is added only
                // after the last block, so one cut off in its pixels is not listed.
                while (block != nullptr) {
                    if (DGifGetCodeNext(g, &block) == GIF_ERROR) {
                        error = g->Error;
                        done = true;
                        break;
                    }
                }
                if (done) {
                    break;
                }
                forgetSavedImages(g);
                // Used only when the header gives no screen size. Images at left 10, width 50 and
                // left 0, width 40 make it 60 wide.
                extentWidth = std::max<int64_t>(extentWidth, int64_t{g->Image.Left} + g->Image.Width);
                extentHeight = std::max<int64_t>(extentHeight, int64_t{g->Image.Top} + g->Image.Height);
                delays.push_back(pendingDelay);
                pendingDelay = 0;
                break;
            }
            case EXTENSION_RECORD_TYPE: {
                int code = 0;
                GifByteType* data = nullptr;
                if (DGifGetExtension(g, &code, &data) == GIF_ERROR) {
                    error = g->Error;
                    done = true;
                    break;
                }
                // The first byte of a block is its length, and the four control bytes follow it.
                if (code == GRAPHICS_EXT_FUNC_CODE && data != nullptr && data[0] >= 4) {
                    GraphicsControlBlock control;
                    if (DGifExtensionToGCB(data[0], data + 1, &control) == GIF_OK) {
                        pendingDelay = control.DelayTime;
                    }
                }
                // The rest of the extension must be read too, or the next record would be looked
                // for in the middle of it.
                while (data != nullptr) {
                    if (DGifGetExtensionNext(g, &data) == GIF_ERROR) {
                        error = g->Error;
                        done = true;
                        break;
                    }
                }
                break;
            }
            case TERMINATE_RECORD_TYPE:
            default:
                done = true;
                break;
        }
    }
    // With at least one whole frame a read error is forgotten; with none, it gives the message.
    if (delays.empty()) {
        fail(error != 0 ? error : D_GIF_ERR_NO_IMAG_DSCR);
    }
    width = g->SWidth > 0 ? g->SWidth : extentWidth;
    height = g->SHeight > 0 ? g->SHeight : extentHeight;
    if (width < 1 || height < 1 || width * height > kLargestCanvasPixels) {
        throw PlatformError(std::strerror(ENOMEM));
    }
}

void GifAnimationReader::State::dispose() {
    if (disposal == DISPOSE_BACKGROUND) {
        for (int64_t y = top; y < bottom; ++y) {
            std::memset(&canvas[static_cast<size_t>((y * width + left) * 4)], 0,
                        static_cast<size_t>((right - left) * 4));
        }
    } else if (disposal == DISPOSE_PREVIOUS && !saved.empty()) {
        canvas.swap(saved);
    }
    // Cleared so that a disposal is applied once even when the draw that follows throws; a second
    // swap would bring the removed frame back.
    disposal = DISPOSAL_UNSPECIFIED;
}

// Reads up to the next image and composites it.
void GifAnimationReader::State::draw() {
    GifFileType* g = gif.get();
    // Stands for an image with no control block: nothing to dispose of and a transparent index of
    // -1, which no unsigned pixel value equals.
    GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(g, &type) == GIF_ERROR) {
            fail(g->Error);
        }
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* data = nullptr;
            if (DGifGetExtension(g, &code, &data) == GIF_ERROR) {
                fail(g->Error);
            }
            if (code == GRAPHICS_EXT_FUNC_CODE && data != nullptr && data[0] >= 4) {
                DGifExtensionToGCB(data[0], data + 1, &control);
            }
            while (data != nullptr) {
                if (DGifGetExtensionNext(g, &data) == GIF_ERROR) {
                    fail(g->Error);
                }
            }
            continue;
        }
        // A terminator here means next() was called past the last image.
        if (type != IMAGE_DESC_RECORD_TYPE) {
            fail(D_GIF_ERR_NO_IMAG_DSCR);
        }
        break;
    }
    if (DGifGetImageDesc(g) == GIF_ERROR) {
        fail(g->Error);
    }
    forgetSavedImages(g);
    const GifImageDesc& image = g->Image;
    const ColorMapObject* colors = image.ColorMap != nullptr ? image.ColorMap : g->SColorMap;
    if (colors == nullptr) {
        fail(D_GIF_ERR_NO_COLOR_MAP);
    }
    // The old frame's disposal comes first, so that the copy kept for restore to previous is the
    // canvas this frame is drawn on.
    dispose();
    if (control.DisposalMode == DISPOSE_PREVIOUS) {
        saved = canvas;
    }

    const int64_t frameWidth = image.Width;
    const int64_t frameHeight = image.Height;
    line.resize(static_cast<size_t>(std::max<int64_t>(frameWidth, 1)));
    // Interlaced images send rows in four passes.
    static constexpr int passStart[] = {0, 4, 2, 1};
    // A 10-row image arrives as rows 0 and 8, then 4, then 2 and 6, then 1, 3, 5, 7 and 9.
    static constexpr int passStep[] = {8, 8, 4, 2};
    const int passes = image.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const int64_t start = image.Interlace ? passStart[pass] : 0;
        const int64_t step = image.Interlace ? passStep[pass] : 1;
        for (int64_t row = start; row < frameHeight; row += step) {
            // Rows below the canvas are read as well, since the compressed pixels can only be
            // decoded in sequence.
            if (DGifGetLine(g, line.data(), static_cast<int>(frameWidth)) == GIF_ERROR) {
                fail(g->Error);
            }
            const int64_t y = image.Top + row;
            if (y >= height) {
                continue;
            }
            for (int64_t column = 0; column < frameWidth; ++column) {
                const int64_t x = image.Left + column;
                const int index = line[static_cast<size_t>(column)];
                if (x >= width || index == control.TransparentColor) {
                    continue;
                }
                uint8_t* pixel = &canvas[static_cast<size_t>((y * width + x) * 4)];
                if (index >= colors->ColorCount) {
                    // Outside the table: shown as opaque black, as browsers do.
                    pixel[0] = pixel[1] = pixel[2] = 0;
                } else {
                    const GifColorType& color = colors->Colors[index];
                    pixel[0] = color.Red;
                    pixel[1] = color.Green;
                    pixel[2] = color.Blue;
                }
                pixel[3] = 255;
            }
        }
    }
    disposal = control.DisposalMode;
    // The rectangle is half open and cut to the canvas: left 90 and width 20 on a canvas 100 wide
    // give 90 to 100.
    left = std::min<int64_t>(image.Left, width);
    top = std::min<int64_t>(image.Top, height);
    right = std::min<int64_t>(int64_t{image.Left} + frameWidth, width);
    bottom = std::min<int64_t>(int64_t{image.Top} + frameHeight, height);
}

int64_t GifAnimationReader::width() const {
    return state_->width;
}

int64_t GifAnimationReader::height() const {
    return state_->height;
}

const std::vector<int64_t>& GifAnimationReader::delays() const {
    return state_->delays;
}

int32_t GifAnimationReader::timescale() const {
    return 100;
}

void GifAnimationReader::restart() {
    State& s = *state_;
    // Closed first, so that if opening throws, gif is null and next() tries the restart again.
    s.gif.reset();
    s.gif = openGif(s.file);
    // Zero bytes are transparent black, the state the first frame is drawn on.
    std::fill(s.canvas.begin(), s.canvas.end(), uint8_t{0});
    s.saved.clear();
    s.disposal = DISPOSAL_UNSPECIFIED;
}

void GifAnimationReader::next() {
    if (!state_->gif) {
        restart();
    }
    state_->draw();
}

const std::vector<uint8_t>& GifAnimationReader::canvas() const {
    return state_->canvas;
}

bool GifAnimationReader::recognizes(const uint8_t* head, size_t size) noexcept {
    return size >= 6 && (std::memcmp(head, "GIF87a", 6) == 0 || std::memcmp(head, "GIF89a", 6) == 0);
}
