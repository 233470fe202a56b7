// The renderer side of a font: its glyph images handed to the renderer (one texture
// a glyph), again after a new renderer starts, and taken away when the font goes or
// the renderer shuts down.
#pragma once

#include "mirvo/font.h"
#include "mirvo/types.h"

namespace mirvo::font {

// The most glyph images a font gathers for one atlas.
inline constexpr int32_t kMaxAtlasGlyphs = 4096;

// RecreateFontAtlas (font_manager.h) lives here: off the main thread, unless the
// renderer uploads from any thread, the font waits in the upload queue for the
// next frame.

// The upload queue's step for a queued font, on the main thread.
void upload_queued_font(Font* font);

// Frees the renderer's copies of the font's glyph images and atlas, now on the main
// thread, else through the release queue; a font waiting for its upload leaves the
// queue.
void free_glyph_textures(Font* font);

}  // namespace mirvo::font
