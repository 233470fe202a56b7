// Kerning from glyph images: how far the current glyph may move left over the
// previous one before their solid pixels come within a column of each other.
#pragma once

#include <cstdint>

#include "mirvo/font.h"

namespace mirvo::font {

// The distance (0 or negative) for previous glyph `prev` and current glyph `cur`;
// a pixel is solid when alpha / 255 reaches the threshold.
int32_t kerning_distance(const Glyph& prev, const Glyph& cur, double threshold);

// Fills every glyph's kerning row of a single-byte font: entry p of glyph c is the
// distance plus the padding, 0 when either is a space, '-' or '_'. Totals beyond
// +-120 are reported and stored truncated to 8 bits. Glyphs without a row are skipped.
void determine_kern_pairs(Font* font, int32_t padding, double threshold);

}  // namespace mirvo::font
