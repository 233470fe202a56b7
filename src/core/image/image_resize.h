// Resampling a bitmap's pixels into another bitmap of a new size.
#pragma once

#include <cstdint>

#include "mirvo/bitmap.h"

namespace mirvo::image {

// Shrinking by more than 1.5 along an axis averages the covered area (colours only
// from visible samples, so transparency does not darken them); otherwise bilinear
// with 11-bit weights. The source gets the colour bleed first (it is changed), the
// result too when the source has alpha. Sizes 1 to 65534. The target may be the
// source. False, with the target unchanged, on bad arguments.
bool MVI_CreateImageResized(Bitmap* target, Bitmap* source, int32_t width, int32_t height);

}  // namespace mirvo::image
