// The font table: fonts found or created by name, loaded from ".mft" or generated,
// their glyph images given to the renderer, counted and released.
#pragma once

#include <cstdint>

#include "mirvo/font.h"
#include "mirvo/types.h"

namespace mirvo::font {

// Interface slots 16 to 19.
Font* GetFont(const char* name);
Font* LoadFont(const char* name);
bool8 RecreateFontAtlas(Font* font);
void ReleaseFont(Font* font);

// The table's slots ever used, in order, for listings and memory figures; a slot
// whose name is null is free. Read on the main thread.
Font* font_slots();
int32_t font_slots_used();

// Frees every font still held, at shutdown.
void release_all_fonts();

}  // namespace mirvo::font
