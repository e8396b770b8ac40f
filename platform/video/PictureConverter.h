// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>

#include "platform/Picture.h"
#include "platform/video/Orientation.h"

struct AVFrame;

// Turns decoded frames into upright RGBA pictures for an sRGB canvas, reusing its scaler and tables
// across frames. The stream's colour description chooses the conversion: its matrix and range; BT.2020
// and P3 primaries are converted to BT.709 in linear light; HLG and PQ (HDR) pictures are taken to
// display light, 1 being 100 cd/m² as in FFmpeg's own filters (HLG on its nominal 1000 cd/m² display),
// and their highlights rolled off into the SDR range with a Möbius curve that leaves darker tones as
// they are. Used by one thread at a time.
class PictureConverter {
public:
    PictureConverter();
    ~PictureConverter();
    PictureConverter(const PictureConverter&) = delete;
    PictureConverter& operator=(const PictureConverter&) = delete;

    // `frame` scaled to width × height once turned by `orientation` (aspect as the caller chose it),
    // premultiplied where the frame has alpha. Throws PlatformError with FFmpeg's text when the frame's
    // format cannot be converted or memory runs out.
    SharedPicture convert(const AVFrame& frame, int64_t width, int64_t height, Orientation orientation);

private:
    struct State;
    std::unique_ptr<State> state_;
};
