// The text drawing state: alignment, wrap width, scale and angle, set by the
// program and reset by the frame before each pass.
#pragma once

#include <cstdint>

namespace mirvo::font {

// Alignment bits: 1 right-aligns each line on x, 8 centres it (1 wins); 2 puts the
// block's bottom on y, 4 its vertical centre (2 wins); no bits: left and top.
struct TextState {
    int32_t alignment = 0;
    float wrap_width = 0.0f;  // below 0.1 is stored as 64000: no practical limit
    float scale_x = 1.0f;
    float scale_y = 1.0f;
    float angle = 0.0f;  // radians
    // The last measurement (DrawText of empty text sets both to 0).
    float measured_width = 0.0f;
    float measured_height = 0.0f;
};

const TextState& text_state();
void reset_text_state();
void set_measured_size(float width, float height);

// Interface slots 104 to 106.
void SetTextAlignment(int32_t flags);
void SetTextWrapWidth(float width);
void SetTextTransform(float scale_x, float scale_y, float angle);

}  // namespace mirvo::font
