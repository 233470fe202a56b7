// Glyphs from a strip image: the glyphs stand side by side as blocks of visible
// columns, in the order of the description's "glyphs" array.
#pragma once

#include <cstdint>

#include "data/dataman.h"
#include "mirvo/font.h"

namespace mirvo::font {

// Cuts the strip into the glyphs the array names (ids 32 to 255), each with an
// advance of its width plus its own spacing x `factor` plus `spacing`. Fails, with
// the popup saying why, on a strip with no visible pixels, fewer blocks than the
// array names or a block with no visible rows. The strip gets the colour bleed.
bool scan_glyph_strip(Font* font, Bitmap* strip, const data::DatamanArray* glyphs, int32_t spacing, double factor);

}  // namespace mirvo::font
