// Colours that text markup sets: the current drawing colour, given red first.
#pragma once

#include "font/text_markup.h"
#include "render/draw_state.h"

namespace mirvo::font {

inline void set_text_colour(float red, float green, float blue) {
    if (render::draw_state().blue_first) render::SetColorBlueFirst(red, green, blue);
    else render::SetColorRedFirst(red, green, blue);
}

// A colour tag's colour, and its alpha when it has one.
inline void apply_markup_colour(const MarkupColour& colour) {
    if (colour.has_alpha) render::SetAlpha(colour.alpha / 255.0f);
    render::set_colour_bytes(colour.red, colour.green, colour.blue);
}

}  // namespace mirvo::font
