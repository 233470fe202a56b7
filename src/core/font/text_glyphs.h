// Finding a character's glyph: by index in a single-byte font, by id in a UTF-8 font
// (the first glyph of the table with that id), and kerning between two glyphs.
#pragma once

#include <cstdint>

#include "mirvo/font.h"

namespace mirvo::font {

// The glyph of byte value c, or null when the table is shorter.
inline const Glyph* byte_glyph(const Font* font, uint32_t c) {
    return c < static_cast<uint32_t>(font->glyph_count) ? &font->glyphs[c] : nullptr;
}

// The glyph's kerning entry for the glyph `previous` before it; 0 without a row or
// past it.
inline int32_t kerning_after(const Font* font, const Glyph* glyph, uint32_t previous) {
    if (glyph->kerning == nullptr || previous >= static_cast<uint32_t>(font->glyph_count))
        return 0;
    return glyph->kerning[previous];
}

// The first glyph whose id is `code_point`, or null. An index of the table is built
// when a font is first searched and kept for the few fonts searched last; it is
// checked against the table on every hit and built again when the table changed.
const Glyph* find_glyph(const Font* font, uint32_t code_point);

// Code points below this are found in one step.
constexpr uint32_t kDirectGlyphs = 1024;

// Finds the glyphs of one font's text as find_glyph does, with the font's index
// found once. The font has a table.
class GlyphFinder {
public:
    explicit GlyphFinder(const Font* font);
    const Glyph* find(uint32_t code_point) {
        if (code_point < kDirectGlyphs) {
            const Glyph* glyph = direct_[code_point];
            if (static_cast<uint32_t>(glyph->id) == code_point) return glyph;
        }
        return find_slowly(code_point);
    }
    // The index's first glyph of each code point below kDirectGlyphs, never null: a
    // glyph whose id differs is stale or stands for none. find() may change it.
    const Glyph* const* direct() const {
        return direct_;
    }

private:
    const Glyph* find_slowly(uint32_t code_point);
    const Font* font_;
    const Glyph* const* direct_;  // the index's first glyph of each code point below kDirectGlyphs
};

// Forgets every index (the fonts they were built for may be gone).
void forget_glyph_indexes();

// Whether the glyph has an image on the renderer to draw.
inline bool drawable_glyph(const Glyph* glyph) {
    return glyph->image.width > 0 && glyph->image.hw.renderer_data != nullptr;
}

}  // namespace mirvo::font
