// Upright, left-aligned text that no wrap limit can break: laid out and drawn in
// one pass, each line ending at a line feed, its glyphs written straight into the
// batch. Everything else about the text (the glyphs, kerning, colour tags, "||",
// the line capacity) is what the general layout and drawing do.
#pragma once

#include <cstdint>

#include "font/text_markup.h"
#include "font/text_unwrapped_utf8.h"
#include "mirvo/font.h"

namespace mirvo::font {

// DrawText takes this way wherever it can; switched off, it always lays text out
// the general way (tests compare the two).
void set_unwrapped_drawing(bool enabled);
bool unwrapped_drawing();

// Where the lines go: the first line's pen at (x, top), line i at top + i x step.
struct LinePlacement {
    float x;
    float top;
    float step;
};

// Whether single-byte text can be drawn this way: the font has a glyph for every
// byte value, no tag but colour tags, and even the most its glyphs can add up to
// stays under the wrap limit. Gives its tags in order (`tags` has room for
// length / 2 + 1).
bool single_byte_fits_unwrapped(const uint8_t* text, int32_t length, const Font* font,
                                int32_t limit, TagSpan* tags);
// The number of lines such text takes.
int32_t single_byte_unwrapped_lines(const uint8_t* text, int32_t length);
// Draws such text; the width of its widest line in font units.
int32_t draw_single_byte_unwrapped(const uint8_t* text, int32_t length, const Font* font,
                                   const TagSpan* tags, const LinePlacement& place);

// The same for UTF-8 text that read_unwrapped_utf8 has read.
int32_t utf8_unwrapped_lines(const UnwrappedUtf8& text);
int32_t draw_utf8_unwrapped(const UnwrappedUtf8& text, const LinePlacement& place);

}  // namespace mirvo::font
