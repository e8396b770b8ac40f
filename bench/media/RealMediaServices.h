// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/MediaServices.h"
#include "platform/drawing/QtDrawing.h"
#include "platform/images/StillImageDecoder.h"
#include "platform/video/FfmpegVideoDecoder.h"

// The program's own media services, as its entry point chooses them.
struct RealMediaServices {
    StillImageDecoder images;
    FfmpegVideoDecoder video;
    QtDrawing drawing;
    MediaServices services{images, video, drawing};
};
