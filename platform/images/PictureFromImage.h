#pragma once

#include "platform/Picture.h"
#include "platform/images/DecodeLimits.h"

#include <QImage>

// `image` in sRGB, smoothly resampled (area-averaged when reduced) to exactly `size`, as a premultiplied
// RGBA picture without row padding carrying `hasAlpha`. nullptr when `image` is null or memory runs out.
SharedPicture pictureFromImage(QImage image, PixelSize size, bool hasAlpha);
