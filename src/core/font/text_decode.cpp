#include "font/text_decode.h"

#include "font/text_glyphs.h"
#include "font/utf8_decode.h"

namespace mirvo::font {

namespace {

// The code point at `i`, moving `i` past it; false for a sequence cut short by
// the end, which ends the decoding.
inline bool next_code_point(const uint8_t* text, int32_t length, int32_t& i, uint32_t& out) {
    const uint8_t b = text[i];
    if (b < 0x80) {
        out = b;
        ++i;
        return true;
    }
    if (b >= 0xC0 && b <= 0xDF) {
        if (i + 2 > length) return false;
        out = (b ^ 0xC0u) << 6 | (text[i + 1] ^ 0x80u);
        i += 2;
        return true;
    }
    const int32_t n = utf8_sequence_length(b);
    if (i + n > length) return false;
    uint32_t value = utf8_lead_value(b, n);
    for (int32_t k = 1; k < n; ++k) value = (value << 6) | (text[i + k] ^ 0x80u);
    out = value;
    i += n;
    return true;
}

}  // namespace

DecodedText decode_text(const Font* font, const uint8_t* text, int32_t length,
                        uint32_t* code_points, const Glyph** glyphs, TagSpan* tags) {
    DecodedText out;
    if (font->glyphs == nullptr || font->glyph_count <= 0) {
        out.count = decode_utf8_into(text, length, code_points);
        for (int32_t i = 0; i < out.count; ++i) glyphs[i] = nullptr;
        out.missing_glyph = true;
        return out;
    }
    GlyphFinder finder(font);
    int64_t advances = 0;
    int32_t tag_count = 0, count = 0;
    bool missing = false, other_tags = false;
    int32_t i = 0;
    uint32_t c;
    while (i < length) {
        // A run of plain characters: one or two bytes, found in the direct table,
        // not a bar.
        const Glyph* const* direct = finder.direct();
        while (i < length) {
            const uint8_t b = text[i];
            int32_t n = 1;
            c = b;
            if (b >= 0x80) {
                if (b < 0xC0 || b > 0xDF || i + 2 > length) break;
                c = (b ^ 0xC0u) << 6 | (text[i + 1] ^ 0x80u);  // below 0x800
                n = 2;
                if (c >= kDirectGlyphs) break;
            }
            if (c == kBar) break;
            const Glyph* glyph = direct[c];
            if (glyph == nullptr || static_cast<uint32_t>(glyph->id) != c) break;
            code_points[count] = c;
            glyphs[count++] = glyph;
            advances += static_cast<uint16_t>(glyph->advance);
            i += n;
        }
        // Any other character, and a bar with what follows it.
        if (i >= length || !next_code_point(text, length, i, c)) break;
        code_points[count] = c;
        const Glyph* glyph = finder.find(c);
        glyphs[count++] = glyph;
        if (c == kBar) [[unlikely]] {
            // The character after the bar: a second bar, or a tag's first.
            if (i >= length || !next_code_point(text, length, i, c)) break;
            const int32_t at = count;
            code_points[count] = c;
            glyphs[count++] = nullptr;
            if (c == kBar) {  // "||": one bar (both have its glyph)
                glyphs[at] = glyph;
                if (glyph != nullptr) advances += static_cast<uint16_t>(glyph->advance);
                else missing = true;
                continue;
            }
            TagSpan& tag = tags[tag_count++];
            tag = TagSpan{at, at, at, TagKind::kColour};
            if (c == '\n') {  // it cuts an empty tag and stays, ending the line
                glyphs[at] = finder.find(c);
                continue;
            }
            if (c == 'i' || c == 'I') tag.kind = TagKind::kImage;
            if (c == 's' || c == 'S') tag.kind = TagKind::kScale;
            other_tags |= tag.kind != TagKind::kColour;
            // The rest of the tag, up to its closing bar or a line feed, which cuts it
            // and stays; the end of the text cuts it too.
            bool cut = true;
            while (i < length) {
                const uint8_t b = text[i];
                if (b < 0x80 && b != kBar && b != '\n') {  // the common case: plain ASCII
                    code_points[count] = b;
                    glyphs[count++] = nullptr;
                    ++i;
                    continue;
                }
                if (!next_code_point(text, length, i, c)) break;
                const int32_t k = count;
                code_points[count] = c;
                glyphs[count++] = nullptr;
                if (c == kBar) {
                    tag.last = k;
                    tag.next = k + 1;
                    cut = false;
                    break;
                }
                if (c == '\n') {
                    tag.last = tag.next = k;
                    glyphs[k] = finder.find(c);
                    cut = false;
                    break;
                }
            }
            if (cut) tag.last = tag.next = count;
            continue;
        }
        if (glyph != nullptr) advances += static_cast<uint16_t>(glyph->advance);
        else if (c != '\n') missing = true;  // a line feed ends its line, undrawn
    }
    out.count = count;
    out.tag_count = tag_count;
    out.unsigned_advances = advances;
    out.missing_glyph = missing;
    out.other_tags = other_tags;
    return out;
}

}  // namespace mirvo::font
