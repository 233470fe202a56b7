// Glyph images from an outline font file (TrueType or anything FreeType reads).
#pragma once

#include <cstdint>

#include "mirvo/font.h"

namespace mirvo::font {

// Renders the glyph of every id of the font's table at the pixel size from the host
// path: white pixels with the coverage x 1.5 as alpha. `style` may hold the words
// BOLD and ITALIC. A glyph FreeType cannot load stays untouched. False when the
// face cannot be opened or has no Unicode map; the popups say why.
bool render_ttf_glyphs(Font* font, const char* host_path, int32_t pixel_width, int32_t pixel_height,
                       const char* style);

}  // namespace mirvo::font
