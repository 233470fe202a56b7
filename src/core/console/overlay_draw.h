// Small drawing helpers the console and the overlays share: the colour through the
// interface table, and text that is drawn as given (never read as a format).
#pragma once

#include <cstdint>
#include <string>

#include "mirvo/font.h"

namespace mirvo::console {

// The drawing colour, packed in the bound renderer's vertex colour order.
void set_colour(float red, float green, float blue);

// Draws `text` as it stands; nothing without a font.
void draw_text(Font* font, float x, float y, const std::string& text);
float text_width(Font* font, const std::string& text);
// The distance between line tops; 16 without a font or a positive line height.
int32_t line_height(Font* font);

// The text with every bar doubled, so that text markup shows it as typed.
std::string escape_bars(const std::string& text);

}  // namespace mirvo::console
