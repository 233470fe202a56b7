/*
 * Frees and replaces what a Font owns: freeing the table releases each glyph's kerning row and its
 * pixels unless they are shared, resetting frees the old table before the zeroed one is allocated,
 * and freeing the font adds its name and zeroes the whole record.
 */
#include "font/font_memory.h"

#include <cstdlib>
#include <cstring>

namespace mirvo::font {

void free_glyph_table(Font* font) {
    if (font == nullptr) return;
    // The null check in the loop condition means a count left without a table frees nothing.
    for (int32_t i = 0; font->glyphs != nullptr && i < font->glyph_count; ++i) {
        std::free(font->glyphs[i].kerning);
        // A lower-case letter filled in from its upper-case glyph shares its pixels.
        if (font->glyphs[i].image.same_as == nullptr) std::free(font->glyphs[i].image.pixels);
    }
    std::free(font->glyphs);
    font->glyphs = nullptr;
    font->glyph_count = 0;
}

bool reset_glyph_table(Font* font, int32_t count) {
    free_glyph_table(font);
    if (count < 0) return false;
    if (count == 0) return true;
    font->glyphs = static_cast<Glyph*>(std::calloc(static_cast<size_t>(count), sizeof(Glyph)));
    // On a failed allocation the count stays 0, so the font has no table rather than a count for a
    // missing one.
    if (font->glyphs == nullptr) return false;
    font->glyph_count = count;
    return true;
}

void free_font(Font* font) {
    if (font == nullptr) return;
    free_glyph_table(font);
    std::free(font->name);
    std::memset(font, 0, sizeof *font);
}

}  // namespace mirvo::font
