// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/Geometry.h"
#include "platform/MediaTime.h"
#include "platform/Picture.h"

// One of an animated picture's own frames: where it starts, and how long it shows, in seconds.
struct SourceFrame {
    MediaTime time;
    double duration = 0;
};

// A decoded picture of a clip kept at its source size, to be given later at any size as the clip gives
// it (the same pixels as setMaximumSize and picture on the clip). Immutable; usable from any thread.
class KeptPicture {
public:
    virtual ~KeptPicture() = default;

    // The picture upright, scaled down (aspect kept) to fit inside width × height. Throws PlatformError
    // as VideoSource::picture does.
    virtual SharedPicture picture(int64_t width, int64_t height) const = 0;

    // The memory it holds, in bytes.
    virtual int64_t bytes() const = 0;
};

using SharedKept = std::shared_ptr<const KeptPicture>;

// An opened clip and its first video stream, with a decoder kept open across requests: a run of
// requests that moves forward decodes each source frame once.
class VideoSource {
public:
    virtual ~VideoSource() = default;

    // Whether the file has a video stream; the other calls need one.
    virtual bool hasVideoTrack() const = 0;

    // Duration in seconds; may be zero, negative, infinite or NaN for broken files.
    virtual double duration() const = 0;

    // Coded picture size of the stream before its display transform.
    virtual SizeF naturalSize() const = 0;

    // The stream's display transform (rotation from the display matrix); identity when none.
    virtual AffineTransform transform() const = 0;

    // Pictures are returned upright, scaled down (aspect kept) to fit inside width × height.
    virtual void setMaximumSize(int64_t width, int64_t height) = 0;

    // The decoded picture whose presentation interval contains `time`. Throws PlatformError with the
    // decoder's text when there is none or decoding fails.
    virtual SharedPicture picture(MediaTime time) = 0;

    // An animated picture's own frames, in order, each shown for its own duration; empty for a clip,
    // whose pictures are taken at the document's frame rate.
    virtual std::vector<SourceFrame> ownFrames() const { return {}; }

    // The decoded picture the last call of picture() gave, kept at its source size without a copy;
    // nullptr before one or where the source cannot keep it.
    virtual SharedKept keep() { return nullptr; }
};

class VideoDecoder {
public:
    virtual ~VideoDecoder() = default;

    // The opened clip. Throws PlatformError with the demuxer's text when the file cannot be opened.
    virtual std::unique_ptr<VideoSource> open(const std::filesystem::path& file) = 0;

    // The same for a few pictures rather than a run of them: a decoder that gives its first picture
    // soonest instead of decoding a run fastest. open() where the two do not differ.
    virtual std::unique_ptr<VideoSource> openForFew(const std::filesystem::path& file) { return open(file); }
};
