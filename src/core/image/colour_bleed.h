// Colour bleed: transparent pixels take the colour of a visible neighbour, so that
// filtering and resampling next to an edge do not pull in dark or stray colours.
#pragma once

#include <cstdint>

#include "mirvo/bitmap.h"

namespace mirvo::image {

// Only for bitmaps with an alpha channel (flag bit 0). One pass, rows from the top,
// left to right: a pixel of alpha 0 takes the colour of its neighbours above, right,
// below and left in that order, each visible one replacing the last (so the left
// one wins when there are several); its alpha stays 0. Returns the pixels changed.
int32_t colour_bleed(Bitmap* bitmap);

}  // namespace mirvo::image
