// Breaking text into lines against a wrap limit in font units. Single-byte fonts
// break at blanks and kern; UTF-8 fonts (text already decoded to code points) break
// at spaces and, where a character does not fit, inside words. Markup is read as it
// comes: colour tags take no room, inline images take their width, "||" is one bar.
#pragma once

#include <cstdint>

#include "mirvo/font.h"

namespace mirvo::font {

// The lines of one layout: line i is the characters [start, end) of the text (the
// character that ended it, a blank or line feed, is in neither line) and `width`
// font units wide.
struct LineTable {
    static constexpr int32_t kMaxLines = 1024;
    int32_t count = 0;
    int32_t start[kMaxLines];
    int32_t end[kMaxLines];
    int32_t width[kMaxLines];

    int32_t widest() const {
        int32_t most = 0;
        for (int32_t i = 0; i < count; ++i)
            if (width[i] > most) most = width[i];
        return most;
    }
};

// Capacities of the line table in each use.
constexpr int32_t kSingleByteDrawLines = 1023;
constexpr int32_t kSingleByteMeasureLines = 1024;
constexpr int32_t kUtf8DrawLines = 1024;
constexpr int32_t kUtf8MeasureLines = 1023;

// The wrap limit in font units: width / scale truncated toward zero, held to the
// range of an int (a scale of 0 gives no limit; not-a-number gives 0).
int32_t wrap_limit(float width, float scale);

// Lays out `length` characters into at most `capacity` lines; text past the last
// line is left out. The font has a glyph table.
void layout_single_byte(const uint8_t* text, int32_t length, const Font* font, int32_t limit,
                        int32_t capacity, LineTable& lines);
// UTF-8 text comes as code points with the glyph of each found beforehand (null
// where the font has none): decode_utf8_into and find_glyph in one pass, into buffers
// of `length` entries; gives the number of code points.
int32_t decode_utf8_glyphs(const Font* font, const uint8_t* text, int32_t length,
                           uint32_t* code_points, const Glyph** glyphs);
void layout_utf8(const uint32_t* text, const Glyph* const* glyphs, int32_t length,
                 const Font* font, int32_t limit, int32_t capacity, LineTable& lines);

// The width an inline image takes: its width x (tag scale / font scale), 0 for a
// tag with no name or a name no bitmap has.
float inline_image_width(const Font* font, const char* name, bool named, float tag_scale);

// The developer's popup for a code point a UTF-8 font has no glyph for.
void report_missing_glyph(const Font* font, uint32_t code_point);

// Whether the bound program runs in developer mode (false without one).
bool text_developer_mode();

}  // namespace mirvo::font
