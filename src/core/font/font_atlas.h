// The packed-atlas way of giving a font's glyphs to the renderer: every glyph image
// in one texture (Font.atlas), taken when the atlas switch of the core context is on.
#pragma once

#include <vector>

#include "mirvo/font.h"

namespace mirvo::font {

// The atlas switch (CoreContext.use_atlases), set by a renderer library.
bool atlases_on();

// Packs the images into the font's atlas and gives it to the renderer, or queues the
// font when this thread may not; for a single-byte font of 256 glyphs, a missing
// lower-case letter then takes its upper-case glyph. A list the atlas cannot hold
// leaves the font as it was.
void pack_font_atlas(Font* font, std::vector<Bitmap*> images);

// The atlas to the renderer and its texture into every glyph image (the upload
// queue's step for a queued font as well).
void upload_font_atlas(Font* font);

// Frees the atlas's pixels and name (its texture is freed with the glyph textures).
void free_font_atlas(Font* font);

}  // namespace mirvo::font
