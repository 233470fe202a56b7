// The font table: fonts found or created by name, loaded from ".mft" or generated,
// their glyph images given to the renderer, counted and released.
#pragma once

#include <cstdint>

#include "mirvo/font.h"
#include "mirvo/types.h"

namespace mirvo::font {

inline constexpr int32_t kFontSlots = 32;

// Interface slots 16 to 19.
Font* GetFont(const char* name);
Font* LoadFont(const char* name);
bool8 RecreateFontAtlas(Font* font);
void ReleaseFont(Font* font);

// Frees a font's glyphs, renderer data and name; its slot is free again.
void MVI_FONTS_ReleaseFont(Font* font);

// The table's slots ever used, in order, for listings and memory figures; a slot
// whose name is null is free. Read on the main thread.
Font* font_slots();
int32_t font_slots_used();

// Whether the font has a name and has finished loading: only then may its glyph
// table be read by another thread than the one loading it.
bool font_ready(const Font* font);

// Frees every font still held, at shutdown, and empties the table.
void release_all_fonts();

}  // namespace mirvo::font
