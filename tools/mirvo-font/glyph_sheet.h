// The glyph sheet: every glyph of a font in a grid of 16 columns (in table order,
// so a single-byte font's byte n is row n / 16, column n % 16), drawn at twice its
// size over alternating cell shades, each with its image box (cyan), its pen
// advance (green) and the baseline (red): the row most glyph images end on.
#pragma once

#include <cstdint>
#include <string>

#include "mirvo/font.h"

namespace mirvo::font_tool {

// The line most glyph images stand on (their most common bottom edge, counted from
// the line's top); the font's base when it has no images.
int32_t common_baseline(const Font& font);

bool draw_glyph_sheet(const Font& font, const std::string& png_path, std::string& reason);

}  // namespace mirvo::font_tool
