// UTF-8 text made ready for layout and drawing in one pass: decoded to code points
// as decode_utf8_into decodes, each character's glyph found as find_glyphs finds
// it, and its markup read as the layout reads it (tag by tag from the start).
#pragma once

#include <cstdint>

#include "font/text_markup.h"
#include "mirvo/font.h"

namespace mirvo::font {

// What the pass noticed: the sum of the drawn characters' advances taken as
// unsigned (a negative one counts as very wide), whether a drawn
// character has no glyph (or the font no table) and whether a tag is not a colour
// tag. Drawn characters are those outside tags, "||" counting as its first bar.
struct DecodedText {
    int32_t count = 0;  // code points
    int32_t tag_count = 0;
    int64_t unsigned_advances = 0;
    bool missing_glyph = false;
    bool other_tags = false;
};

// `code_points` and `glyphs` have room for `length` entries, `tags` for
// length / 2 + 1. Characters inside tags get no glyph (the layout and drawing never
// look at them); each tag goes to `tags` in order.
DecodedText decode_text(const Font* font, const uint8_t* text, int32_t length,
                        uint32_t* code_points, const Glyph** glyphs, TagSpan* tags);

}  // namespace mirvo::font
