// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class ImageDecoder;
class VideoDecoder;
class Drawing;

// The platform services that media import and rendering use, chosen where the program starts.
struct MediaServices {
    ImageDecoder& images;
    VideoDecoder& video;
    Drawing& drawing;
};
