// Colour and alpha of the drawing state. The colour travels in the vertices, so
// changing it never flushes a batch.
#include "render/draw_state.h"

#include <cmath>

#include "render/draw_batcher.h"

namespace mirvo::render {

DrawState g_draw_state;

namespace {

// value × 255, truncated; out-of-range values saturate instead of wrapping.
uint32_t channel(float value) {
    float scaled = value * 255.0f;
    if (!(scaled > 0.0f)) return 0;
    if (scaled >= 255.0f) return 255;
    return static_cast<uint32_t>(scaled);
}

// Red, green and blue in the first three bytes, blue or red first; alpha fourth.
uint32_t pack(float red, float green, float blue, float alpha, bool blue_first) {
    const uint32_t first = channel(blue_first ? blue : red);
    const uint32_t third = channel(blue_first ? red : blue);
    return channel(alpha) << 24 | third << 16 | channel(green) << 8 | first;
}

void set_colour(float red, float green, float blue, bool blue_first) {
    g_draw_state.red = red;
    g_draw_state.green = green;
    g_draw_state.blue = blue;
    g_draw_state.packed_colour = (g_draw_state.packed_colour & 0xFF000000u) |
                                 (pack(red, green, blue, 0.0f, blue_first) & 0x00FFFFFFu);
    restore_template_colour();
}
}  // namespace

void set_vertex_colour_order(bool blue_first) {
    g_draw_state.blue_first = blue_first;
}

uint32_t pack_colour(float red, float green, float blue, float alpha) {
    return pack(red, green, blue, alpha, g_draw_state.blue_first);
}

void restore_template_colour() {
    for (Vertex& vertex : g_draw_state.quad_template) vertex.colour = g_draw_state.packed_colour;
}

void reset_draw_state() {
    const bool blue_first = g_draw_state.blue_first;
    g_draw_state = DrawState{};
    g_draw_state.blue_first = blue_first;
}

void SetColorBlueFirst(float red, float green, float blue) {
    set_colour(red, green, blue, true);
}
void SetColorRedFirst(float red, float green, float blue) {
    set_colour(red, green, blue, false);
}

void set_colour_bytes(uint8_t red, uint8_t green, uint8_t blue) {
    g_draw_state.red = red / 255.0f;
    g_draw_state.green = green / 255.0f;
    g_draw_state.blue = blue / 255.0f;
    // A byte b / 255 packs back to b exactly.
    const uint32_t first = g_draw_state.blue_first ? blue : red;
    const uint32_t third = g_draw_state.blue_first ? red : blue;
    g_draw_state.packed_colour =
        (g_draw_state.packed_colour & 0xFF000000u) | third << 16 | uint32_t{green} << 8 | first;
    restore_template_colour();
}

void SetAlpha(float alpha) {
    if (!(alpha > 0.0f)) alpha = 0.0f;  // also catches NaN, and makes -0 into 0
    if (alpha > 1.0f) alpha = 1.0f;
    g_draw_state.alpha = alpha;
    update_inline_quads();
    g_draw_state.packed_colour =
        (g_draw_state.packed_colour & 0x00FFFFFFu) | (channel(alpha) << 24);
    restore_template_colour();
}

}  // namespace mirvo::render
