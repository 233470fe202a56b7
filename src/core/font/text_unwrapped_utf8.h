// UTF-8 text read for drawing in one pass (see text_draw_unwrapped.h): the glyph of
// every drawn character in order, and where lines end and colours change between
// them. The reading gives up as soon as the text needs more than that: a character
// without a glyph, a tag other than a colour, a colour tag holding more than ASCII,
// or advances that add up to the wrap limit.
#pragma once

#include <cstdint>

#include "font/text_markup.h"
#include "mirvo/font.h"

namespace mirvo::font {

// Before the glyph at `at`: a line feed, or else a colour tag with this colour.
struct TextEvent {
    int32_t at;
    bool line_feed;
    MarkupColour colour;
};

// `glyphs`, `code_points` and `events` have room for as many entries as the text
// has bytes. Where the reading gives up, the code points of the text's first
// `resume_bytes` bytes and their glyphs are already in place, `resume_count` of
// each, as decode_utf8_glyphs gives them: decoding for the general way goes on
// from there.
struct UnwrappedUtf8 {
    const Glyph** glyphs;
    uint32_t* code_points;
    TextEvent* events;
    int32_t glyph_count = 0;
    int32_t event_count = 0;
    int32_t resume_bytes = 0;
    int32_t resume_count = 0;
};

// Reads the text as decode_utf8_into decodes it and find_glyph finds its glyphs;
// false when it must be laid out the general way. The wrap limit cannot break a text
// whose drawn characters' advances, taken as unsigned (a negative one counts as very
// wide), add up to less than `limit`.
bool read_unwrapped_utf8(const Font* font, const uint8_t* text, int32_t length, int32_t limit,
                         UnwrappedUtf8& out);

}  // namespace mirvo::font
