// Laying out and drawing, in one pass, text that needs no wrapping.
//
// The layout breaks a line at a blank when the line so far, the word after the
// blank and a space reach the wrap limit, and a UTF-8 line also at a character
// that reaches it. A bound on every such width below the limit means that only
// line feeds end lines. Each glyph adds its advance and, in a single-byte font, its
// kerning from the character before it or from none (a word is measured from none,
// then kerned from its blank). The bounds count every advance as unsigned (a
// negative one counts as very wide); the quick single-byte bound counts 127, the
// most a kerning entry adds, for every character, and a text too long for that is
// bounded by its glyphs' actual kerning.
#include "font/text_draw_unwrapped.h"

#include <algorithm>

#include "font/text_colour.h"
#include "font/text_layout.h"
#include "render/draw_batcher.h"

namespace mirvo::font {

namespace {

bool g_unwrapped_drawing = true;

inline void apply_colour_tag(const uint32_t* text, const TagSpan& tag) {
    if (tag.first < tag.last) apply_markup_colour(read_colour(text, tag.first, tag.last));
}
inline void apply_colour_tag(const uint8_t* text, const TagSpan& tag) {
    if (tag.first < tag.last) apply_markup_colour(read_colour(text, tag.first, tag.last));
}

inline void draw_upright_glyph(const Glyph& glyph, float pen, float line_y) {
    const Bitmap& image = glyph.image;
    if (image.width > 0 && image.hw.renderer_data != nullptr)
        render::add_rectangle_quad(image.hw.renderer_data, pen + glyph.x_offset,
                                   line_y + glyph.y_offset, static_cast<float>(image.width),
                                   static_cast<float>(image.height), &image.hw.u_left);
}

// The single-byte walk both bounds share, as the layout reads the text: line feeds
// (but a first character, which the layout takes as a blank that is drawn) end
// lines, tags are read into `tags`, and every other character is given to `add`
// with the one before it on its line. False at a tag that is not a colour tag.
template <typename Add>
bool walk_single_byte(const uint8_t* text, int32_t length, TagSpan* tags, Add add) {
    uint32_t previous = 0;
    int32_t tag_count = 0;
    int32_t i = 0;
    while (i < length) {
        const uint32_t c = text[i];
        if (c == kBar) {
            if (i + 1 >= length) break;  // a bar at the very end ends the text
            if (text[i + 1] != kBar) {
                const TagSpan tag = read_tag(text, i, length);
                if (tag.kind != TagKind::kColour) return false;
                tags[tag_count++] = tag;
                i = tag.next;
                continue;
            }
            ++i;  // "||": one bar glyph
        } else if (c == '\n' && i > 0) {
            previous = 0;
            ++i;
            continue;
        }
        add(c, previous);
        previous = c;
        ++i;
    }
    return true;
}

}  // namespace

void set_unwrapped_drawing(bool enabled) {
    g_unwrapped_drawing = enabled;
}
bool unwrapped_drawing() {
    return g_unwrapped_drawing;
}

bool single_byte_fits_unwrapped(const uint8_t* text, int32_t length, const Font* font,
                                int32_t limit, TagSpan* tags) {
    if (font->glyph_count < 256) return false;
    const Glyph* const glyphs = font->glyphs;
    const int64_t space = static_cast<uint16_t>(glyphs[' '].advance);
    int64_t most = space;
    const bool colour_only = walk_single_byte(text, length, tags, [&](uint32_t c, uint32_t) {
        most += static_cast<uint16_t>(glyphs[c].advance) + 127;
    });
    if (!colour_only) return false;
    if (most >= limit) {
        most = space;
        walk_single_byte(text, length, tags, [&](uint32_t c, uint32_t previous) {
            const Glyph& glyph = glyphs[c];
            int32_t step = static_cast<uint16_t>(glyph.advance);
            if (glyph.kerning != nullptr)
                step += std::max<int32_t>({glyph.kerning[previous], glyph.kerning[0], 0});
            most += step;
        });
        if (most >= limit) return false;
    }
    return true;
}

int32_t single_byte_unwrapped_lines(const uint8_t* text, int32_t length) {
    const auto newlines = length > 1 ? std::count(text + 1, text + length, '\n') : 0;
    return static_cast<int32_t>(std::min<int64_t>(newlines + 1, kSingleByteDrawLines));
}

int32_t draw_single_byte_unwrapped(const uint8_t* text, int32_t length, const Font* font,
                                   const TagSpan* tags, const LinePlacement& place) {
    const Glyph* const glyphs = font->glyphs;
    int32_t widest = 0, width = 0, line = 0;
    float pen = place.x;
    float line_y = place.top + static_cast<float>(line) * place.step;
    uint32_t previous = 0;
    int32_t i = 0;
    while (i < length) {
        const uint32_t c = text[i];
        if (c == kBar) {
            if (i + 1 >= length) break;
            if (text[i + 1] != kBar) {
                const TagSpan& tag = *tags++;
                apply_colour_tag(text, tag);
                i = tag.next;
                continue;
            }
            ++i;
        } else if (c == '\n' && i > 0) {
            widest = std::max(widest, width);
            if (++line == kSingleByteDrawLines) return widest;  // the rest is left out
            pen = place.x;
            line_y = place.top + static_cast<float>(line) * place.step;
            width = 0;
            previous = 0;
            ++i;
            continue;
        }
        const Glyph& glyph = glyphs[c];
        if (glyph.kerning != nullptr) {
            const int32_t kerning = glyph.kerning[previous];
            pen += static_cast<float>(kerning);
            width += kerning;
        }
        draw_upright_glyph(glyph, pen, line_y);
        pen += static_cast<float>(glyph.advance);
        width += glyph.advance;
        previous = c;
        ++i;
    }
    return std::max(widest, width);
}

bool utf8_fits_unwrapped(const DecodedText& text, int32_t limit) {
    return !text.missing_glyph && !text.other_tags && text.unsigned_advances < limit;
}

int32_t utf8_unwrapped_lines(const uint32_t* text, int32_t count) {
    const auto newlines = std::count(text, text + count, uint32_t{'\n'});
    return static_cast<int32_t>(std::min<int64_t>(newlines + 1, kUtf8DrawLines));
}

int32_t draw_utf8_unwrapped(const uint32_t* text, const Glyph* const* glyphs, int32_t count,
                            const TagSpan* tags, const LinePlacement& place) {
    int32_t widest = 0, width = 0, line = 0;
    float pen = place.x;
    float line_y = place.top + static_cast<float>(line) * place.step;
    int32_t i = 0;
    while (i < count) {
        const uint32_t c = text[i];
        const Glyph* glyph = glyphs[i];
        if (c == kBar) {
            if (i + 1 >= count) break;
            if (text[i + 1] != kBar) {
                const TagSpan& tag = *tags++;
                apply_colour_tag(text, tag);
                i = tag.next;
                continue;
            }
            ++i;  // "||" draws the first bar's glyph
        } else if (c == '\n') {
            widest = std::max(widest, width);
            if (++line == kUtf8DrawLines) return widest;
            pen = place.x;
            line_y = place.top + static_cast<float>(line) * place.step;
            width = 0;
            ++i;
            continue;
        }
        draw_upright_glyph(*glyph, pen, line_y);
        pen += glyph->advance;
        width += glyph->advance;
        ++i;
    }
    return std::max(widest, width);
}

}  // namespace mirvo::font
