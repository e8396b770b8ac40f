#pragma once

#include <cstdint>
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

private:
    SharedPicture picture(const GIFFrame& frame, const RectF& rect);
    SharedPicture videoPicture(const GIFFrame& frame, const RectF& rect);
    SharedPicture stillPicture(const GIFFrame& frame, const RectF& rect);

    const MediaServices& services_;
    GIFOptions options_;
    bool sample_;
    std::unordered_map<std::string, std::unique_ptr<VideoSource>> clips_;
};
