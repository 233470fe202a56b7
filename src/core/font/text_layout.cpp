// Line breaking for single-byte and UTF-8 fonts.
#include "font/text_layout.h"

#include <cmath>
#include <limits>

#include "font/text_glyphs.h"
#include "font/text_markup.h"
#include "mirvo/levels.h"
#include "runtime/core_state.h"
#include "runtime/log.h"

namespace mirvo::font {

namespace {

constexpr const char* kScaleTagDeprecated =
    "|scale=x| tag is deprecated. Remove all references to it.";

int32_t saturate(double value) {
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// Lines are recorded here; `add` is false once the table is full.
struct LineWriter {
    LineTable& lines;
    int32_t capacity;
    int32_t line_start = 0;
    int64_t width = 0;

    bool add(int32_t end, int32_t next) {
        const int32_t i = lines.count++;
        lines.start[i] = line_start;
        lines.end[i] = end;
        lines.width[i] = saturate(static_cast<double>(width));
        line_start = next;
        width = 0;
        return lines.count < capacity;
    }
};

// The limit after a scale tag: divided by the tag's value.
template <typename C>
int32_t scaled_limit(const C* text, const TagSpan& tag, int32_t limit) {
    float value = 1.0f;
    if (!read_scale_tag(text, tag, value)) return limit;
    return saturate(std::trunc(static_cast<double>(limit) / static_cast<double>(value)));
}

template <typename C>
int64_t image_width(const Font* font, const C* text, const TagSpan& tag) {
    const ImageTag image = read_image_tag(text, tag);
    return saturate(inline_image_width(font, image.name, image.named, image.scale));
}

// --- single-byte fonts ------------------------------------------------------------

int64_t byte_advance(const Font* font, uint32_t c, uint32_t previous) {
    const Glyph* glyph = byte_glyph(font, c);
    return glyph == nullptr ? 0 : glyph->advance + kerning_after(font, glyph, previous);
}

// A word, from a position up to the next blank or the end, laid out as the line
// takes it: glyph advances kerned from `previous`, "||" as one bar, images at their
// width, colour tags taking nothing. With `stop_at_scale` the scan ends in front of a
// scale tag (the line must apply it); otherwise scale tags are skipped and noted.
struct WordScan {
    int64_t width = 0;
    int32_t end = 0;
    uint32_t previous = 0;       // for the character after the word
    bool previous_set = false;   // a glyph or an image of the word set `previous`
    int32_t first_glyph = -1;    // the glyph kerned from the starting `previous`, if any
    bool scale_tag = false;      // the word holds a scale tag
};

WordScan scan_byte_word(const uint8_t* text, int32_t from, int32_t length, const Font* font,
                        uint32_t previous, bool stop_at_scale) {
    WordScan word;
    word.previous = previous;
    const Glyph* glyphs = font->glyphs;
    const auto count = static_cast<uint32_t>(font->glyph_count);
    int64_t width = 0;
    int32_t i = from;
    while (i < length) {
        uint32_t c = text[i];
        int32_t step = 1;
        if (is_blank(c)) break;
        if (c == kBar) {
            if (i + 1 >= length) break;  // a bar at the very end ends the text
            if (text[i + 1] != kBar) {
                const TagSpan tag = read_tag(text, i, length);
                if (tag.kind == TagKind::kScale) {
                    word.scale_tag = true;
                    if (stop_at_scale) break;
                } else if (tag.kind == TagKind::kImage) {
                    width += image_width(font, text, tag);
                    if (word.first_glyph == -1) word.first_glyph = -2;  // nothing kerned from the start
                    previous = 0;
                    word.previous_set = true;
                }
                i = tag.next;
                continue;
            }
            step = 2;  // "||": one bar glyph
        }
        if (c < count) {
            const Glyph& glyph = glyphs[c];
            width += glyph.advance;
            if (glyph.kerning != nullptr && previous < count) width += glyph.kerning[previous];
        }
        if (word.first_glyph == -1) word.first_glyph = static_cast<int32_t>(c);
        previous = c;
        word.previous_set = true;
        i += step;
    }
    word.width = width;
    word.end = i;
    word.previous = previous;
    return word;
}

// --- UTF-8 fonts --------------------------------------------------------------------

constexpr bool may_overhang(uint32_t c) {
    return c == ',' || c == '.' || c == 0x3002 || c == 0xFF0C;
}

// The advance of the character at i, whose glyph was found beforehand; a character
// the font has no glyph for is reported and takes no room.
int64_t advance_at(const Font* font, const uint32_t* text, const Glyph* const* glyphs, int32_t i) {
    if (glyphs[i] != nullptr) return glyphs[i]->advance;
    report_missing_glyph(font, text[i]);
    return 0;
}

int64_t utf8_word_width(const uint32_t* text, const Glyph* const* glyphs, int32_t from,
                        int32_t length, const Font* font) {
    int64_t width = 0;
    int32_t i = from;
    while (i < length && !is_blank(text[i])) {
        const uint32_t c = text[i];
        if (c != kBar) {
            width += advance_at(font, text, glyphs, i);
            ++i;
            if (c > 0x52F) break;  // scripts beyond here break after every character
            continue;
        }
        if (i + 1 >= length) break;
        if (text[i + 1] == kBar) {
            width += advance_at(font, text, glyphs, i);
            i += 2;
            continue;
        }
        const TagSpan tag = read_tag(text, i, length);
        if (tag.kind == TagKind::kImage) width += image_width(font, text, tag);
        i = tag.next;
    }
    return width;
}

}  // namespace

int32_t wrap_limit(float width, float scale) {
    return saturate(std::trunc(static_cast<double>(width) / static_cast<double>(scale)));
}

bool text_developer_mode() {
    const ProgramInterface* prog = runtime::program();
    return prog != nullptr && prog->developer_mode != 0;
}

void report_missing_glyph(const Font* font, uint32_t code_point) {
    runtime::Popup(MV_LEVEL_WARNING, "Font '%s' Missing unicode %d (0x%x) ('%c')\n",
                   font->name != nullptr ? font->name : "", static_cast<int>(code_point),
                   code_point, static_cast<int>(code_point));
}

float inline_image_width(const Font* font, const char* name, bool named, float tag_scale) {
    if (!named) return 0.0f;
    const Bitmap* image = find_inline_image(name);
    if (image == nullptr) return 0.0f;
    return static_cast<float>(image->width) * (tag_scale / font->scale);
}

void layout_single_byte(const uint8_t* text, int32_t length, const Font* font, int32_t limit,
                        int32_t capacity, LineTable& lines) {
    lines.count = 0;
    if (capacity <= 0) return;
    LineWriter out{lines, capacity};
    const Glyph* space_glyph = byte_glyph(font, ' ');
    const int64_t space = space_glyph != nullptr ? space_glyph->advance : 0;
    uint32_t previous = 0;
    int32_t i = 0;
    // Words are taken whole: the width a word adds is the one its scan found.
    auto take = [&](const WordScan& word) {
        out.width += word.width;
        if (word.previous_set) previous = word.previous;
        i = word.end;
    };
    while (i < length) {
        const uint8_t c = text[i];
        if (is_blank(c)) {
            // A blank ends the line when the word after it would not fit, and is
            // dropped; otherwise it takes room like any character, and so does the
            // word (its first glyph kerned from the blank rather than from nothing).
            const WordScan next = scan_byte_word(text, i + 1, length, font, 0, false);
            if (out.width + next.width + space >= limit) {
                if (!out.add(i, i + 1)) return;
                previous = 0;
                ++i;
                continue;
            }
            out.width += byte_advance(font, c, previous);
            previous = c;
            ++i;
            if (!next.scale_tag) {
                WordScan word = next;
                if (word.first_glyph >= 0) {
                    const Glyph* first = byte_glyph(font, static_cast<uint32_t>(word.first_glyph));
                    if (first != nullptr)
                        word.width += kerning_after(font, first, c) - kerning_after(font, first, 0);
                }
                take(word);
            }
        } else if (c == kBar && i + 1 < length && text[i + 1] != kBar &&
                   read_tag(text, i, length).kind == TagKind::kScale) {
            const TagSpan tag = read_tag(text, i, length);
            if (text_developer_mode()) runtime::Popup(MV_LEVEL_WARNING, kScaleTagDeprecated);
            limit = scaled_limit(text, tag, limit);
            i = tag.next;
        } else {
            const WordScan word = scan_byte_word(text, i, length, font, previous, true);
            if (word.end == i) break;  // a bar at the very end ends the text
            take(word);
        }
        // A line feed right after a character or tag ends the line there, and each
        // further line feed behind it one more, empty, line.
        while (i < length && text[i] == '\n') {
            if (!out.add(i, i + 1)) return;
            previous = 0;
            ++i;
        }
    }
    out.add(length, length);
}

void layout_utf8(const uint32_t* text, const Glyph* const* glyphs, int32_t length,
                 const Font* font, int32_t limit, int32_t capacity, LineTable& lines) {
    lines.count = 0;
    if (capacity <= 0) return;
    LineWriter out{lines, capacity};
    int64_t space = -1;      // found at the first space
    bool line_used = false;  // a character stands on the line
    int32_t i = 0;
    while (i < length) {
        const uint32_t c = text[i];
        if (c == ' ') {
            if (space < 0) {
                if (glyphs[i] == nullptr) report_missing_glyph(font, ' ');
                space = glyphs[i] != nullptr ? glyphs[i]->advance : 4;
            }
            if (utf8_word_width(text, glyphs, i + 1, length, font) + space + out.width < limit) {
                out.width += space;
                line_used = true;
            } else {
                if (!out.add(i, i + 1)) return;
                line_used = false;
            }
            ++i;
            continue;
        }
        if (c == '\n') {
            if (!out.add(i, i + 1)) return;
            line_used = false;
            ++i;
            continue;
        }
        int32_t step = 1;
        if (c == kBar) {
            if (i + 1 >= length) break;
            if (text[i + 1] != kBar) {
                const TagSpan tag = read_tag(text, i, length);
                if (tag.kind == TagKind::kImage) {
                    out.width += image_width(font, text, tag);
                    line_used = true;
                }
                if (tag.kind == TagKind::kScale) limit = scaled_limit(text, tag, limit);
                i = tag.next;
                continue;
            }
            step = 2;
        }
        const int64_t advance = advance_at(font, text, glyphs, i);
        // A character that does not fit starts the next line, unless it is the
        // line's first (it would fit on no line) or punctuation that may stand out.
        if (out.width + advance < limit || may_overhang(c) || !line_used) {
            out.width += advance;
            line_used = true;
            i += step;
            continue;
        }
        if (!out.add(i, i)) return;
        line_used = false;
    }
    out.add(length, length);
}

}  // namespace mirvo::font
