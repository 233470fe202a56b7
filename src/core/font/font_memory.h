// What a Font owns: its glyph table, every glyph's kerning row and pixels.
#pragma once

#include <cstdint>

#include "mirvo/font.h"

namespace mirvo::font {

// Frees every glyph's pixels and kerning row and the table itself; the font keeps
// its name and metrics and is left with no glyphs.
void free_glyph_table(Font* font);

// Replaces the glyph table with `count` zeroed glyphs. False (and no table) when
// the count is negative or the memory cannot be had.
bool reset_glyph_table(Font* font, int32_t count);

// Frees the glyph table and the name: the record is all zeros afterwards.
void free_font(Font* font);

}  // namespace mirvo::font
