// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "media/GIFOptions.h"
#include "platform/Geometry.h"
#include "platform/MediaTime.h"
#include "platform/Picture.h"
#include "core/Uuid.h"

class KeptPicture;

// One frame of the animation: where its picture comes from, how it sits on the canvas, how long it
// shows. Identified by `id` alone.
struct GIFFrame {
    Uuid id = Uuid::make();
    std::filesystem::path url{};      // the image file or clip
    std::optional<MediaTime> time{};  // position in the clip; absent for a still image
    SizeF size{};                     // full picture size, upright
    SharedPicture thumbnail{};        // small preview made at import
    GIFFit fit = GIFFit::fit;
    double scale = 100;     // extra scale in per cent, after fit
    double x = 0;           // offset of the centre from the canvas centre, to the right
    double y = 0;           // offset of the centre from the canvas centre, downward
    double duration = 1.0;  // seconds, before the speed factor
    // The clip's decoded picture at its source size, kept by the import for the size estimate (within
    // GIFMedia::KeptBudget); shared by the frame's copies and dropped with the last.
    std::shared_ptr<const KeptPicture> kept{};
};
