// Fonts made from their description: a Dataman file named after the font with
// ".xml" added, naming an outline font file rendered at a pixel size, for a
// single-byte font of the byte values 0 to 255 or a UTF-8 font of exactly the
// characters a strings file uses.
#pragma once

#include <cstdint>

#include "data/dataman.h"
#include "mirvo/font.h"

namespace mirvo::font {

// The pixel sizes an outline font is rendered at: larger ones would make glyph
// images of hundreds of megabytes.
inline constexpr int32_t kMaxPixelSize = 2048;

// Fills the font's glyph table and metrics from its description; `scale` multiplies
// the description's output scale. The popups say why it failed.
bool generate_font_from_source(Font* font, double scale);

// A UTF-8 glyph table of every character the "STRINGS" array of the file uses,
// the fixed characters and the ids of `additional` (may be null), in code point
// order. False when the file has no "STRINGS" array.
bool glyphs_from_strings(Font* font, const char* strings_path, const data::DatamanArray* additional);

}  // namespace mirvo::font
