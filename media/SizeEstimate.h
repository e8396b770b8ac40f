#pragma once

#include <cstdint>
#include <vector>

#include "media/GIFFrame.h"
#include "media/GIFOptions.h"
#include "platform/MediaServices.h"

namespace GIFMedia {

// What estimates have learned about a document that later estimates of it can reuse. Shared between
// calls made one after another (not at once).
struct EstimateCache {};

// The expected size in bytes of encode()'s full-mode file of the document, from the stored previews.
// Throws what encode() throws for the document, or TaskCancelled.
int64_t estimateSize(const MediaServices& services, const std::vector<GIFFrame>& frames,
                     const GIFOptions& options, EstimateCache* cache = nullptr);

}  // namespace GIFMedia
