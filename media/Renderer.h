// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <unordered_map>

#include "encoder/GIFRaster.h"
#include "media/GIFFrame.h"
#include "media/GIFOptions.h"
#include "platform/Geometry.h"
#include "platform/MediaServices.h"
#include "platform/Picture.h"

class VideoSource;

// Renders frames into canvas-sized rasters for one encode call. Holds the call's one VideoSource per
// clip, opened on first use; not shared between threads.
class Renderer {
public:
    // `sample` draws the stored previews and opens no file.
    Renderer(const MediaServices& services, const GIFOptions& options, bool sample);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // The frame drawn over a transparent (or background-filled) canvas, straight colour where alpha is
    // 128 or more. Throws TaskCancelled first if the job was cancelled, ToolError "Couldn’t read NAME."
    // or "Couldn’t allocate a GIF canvas.", or the video decoder's PlatformError.
    GIFRaster draw(const GIFFrame& frame);

    // The same with the frame's picture taken from `ahead` (made by stillPicture), whose failure is
    // thrown where decoding it would have failed.
    GIFRaster draw(const GIFFrame& frame, const std::shared_future<SharedPicture>& ahead);

    // The picture draw() places for this frame: its preview in a sample, else its file's picture decoded
    // at the size drawn. Throws as draw() does.
    SharedPicture sourcePicture(const GIFFrame& frame);

    // The frame's file's picture decoded to be drawn `drawn` pixels large, as draw() would decode it for a
    // placement of that size (never above its full size). Throws as draw() does.
    SharedPicture sourcePicture(const GIFFrame& frame, SizeF drawn);

    // The frame drawn with `picture` in place of its own. Throws TaskCancelled or the canvas's ToolError.
    GIFRaster draw(const GIFFrame& frame, const SharedPicture& picture);

    // Opens clips for a few pictures rather than a run of them (VideoDecoder::openForFew).
    void forFewPictures() noexcept { few_ = true; }

    // Takes a clip frame's picture from the one its import kept (GIFFrame::kept), where there is one,
    // instead of opening the clip: the same pixels.
    void useKeptPictures() noexcept { kept_ = true; }

    // The clips opened so far, by file, for another renderer to adopt (adoptClips) and decode on from
    // where they are instead of opening them again; this renderer is left with none.
    using Clips = std::unordered_map<std::string, std::unique_ptr<VideoSource>>;
    Clips takeClips() noexcept;
    void adoptClips(Clips clips) noexcept;

    // Whether `stillPicture` may decode this frame's picture ahead, on any thread and alongside other
    // calls: a still image in a full render, with an image decoder that allows it.
    bool decodesAhead(const GIFFrame& frame) const;

    // The picture `draw` decodes for a still image. Throws ToolError "Couldn’t read NAME.".
    SharedPicture stillPicture(const GIFFrame& frame) const;

private:
    GIFRaster compose(const RectF& rect, const SharedPicture& source);
    SharedPicture picture(const GIFFrame& frame, const RectF& rect);
    SharedPicture videoPicture(const GIFFrame& frame, const RectF& rect);
    SharedPicture stillPicture(const GIFFrame& frame, const RectF& rect) const;

    const MediaServices& services_;
    GIFOptions options_;
    bool sample_;
    bool few_ = false;
    bool kept_ = false;
    Clips clips_;
};
