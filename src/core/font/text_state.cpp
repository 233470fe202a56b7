// The text drawing state the text slots store and text layout reads.
#include "font/markup_check.h"
#include "font/text_state.h"

namespace mirvo::font {

namespace {
TextState g_text;
}  // namespace

const TextState& text_state() {
    return g_text;
}
void reset_text_state() {
    reset_markup_check();
    g_text = TextState{};
}

void set_measured_size(float width, float height) {
    g_text.measured_width = width;
    g_text.measured_height = height;
}

void SetTextAlignment(int32_t flags) {
    g_text.alignment = flags;
}

void SetTextWrapWidth(float width) {
    // Not-a-number counts as below the limit too.
    g_text.wrap_width = width >= 0.1f ? width : 64000.0f;
}

void SetTextTransform(float scale_x, float scale_y, float angle) {
    g_text.scale_x = scale_x;
    g_text.scale_y = scale_y;
    g_text.angle = angle;
}

}  // namespace mirvo::font
