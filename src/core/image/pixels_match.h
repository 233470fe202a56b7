// The tolerant pixel comparison that finds repeated frames of a sequence.
#pragma once

#include "mirvo/bitmap.h"

namespace mirvo::image {

// The tolerance the sequence optimiser uses: 3 steps of 255.
constexpr float kFrameMatchTolerance = 3.0f / 255.0f;

// True when both bitmaps have pixels of the same size and no byte of one differs
// from the other's by more than `tolerance` (a fraction of 255.5).
bool BitmapPixelsMatch(const Bitmap* a, const Bitmap* b, float tolerance);

}  // namespace mirvo::image
