#include "media/SizeEstimate.h"

#include <algorithm>

#include "media/GIFMedia.h"

namespace GIFMedia {

int64_t estimateSize(const MediaServices& services, const std::vector<GIFFrame>& frames,
                     const GIFOptions& options, EstimateCache* /*cache*/) {
    const Encoded encoded = encode(services, frames, options, true);
    return static_cast<int64_t>(encoded.data.size()) * static_cast<int64_t>(frames.size()) /
           std::max<int64_t>(encoded.written, 1);
}

}  // namespace GIFMedia
