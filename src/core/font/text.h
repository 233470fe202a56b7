// Measuring and drawing text with a font: formatting, wrapping, alignment, scale,
// angle and inline markup.
#pragma once

#include <cstdarg>

#include "mirvo/bitmap.h"
#include "mirvo/font.h"
#include "mirvo/records.h"

namespace mirvo::font {

// Interface slots 111, 115 and 117 to 119.
float DrawText(Font* font, float x, float y, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void DrawQuad(Bitmap* bitmap, const Vertex* vertices);
void GetTextSize(Font* font, float* width, float* height, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
float GetTextWidth(Font* font, const char* format, ...) __attribute__((format(printf, 2, 3)));
float GetTextHeight(Font* font, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace mirvo::font
