// The current drawing colour and alpha, packed for the renderer's vertex colour
// order and written into the quad template's four vertices.
#pragma once

#include <bit>
#include <cstdint>

#include "mirvo/records.h"

namespace mirvo::render {

struct DrawState {
    float red = 1, green = 1, blue = 1;
    float alpha = 1;                      // 0 to 1; never -0, so that alpha > 0 is any bit set
    uint32_t packed_colour = 0xFFFFFFFF;  // bytes in the vertex colour order, alpha fourth
    // The colour and depth of every corner start as the packed colour and the
    // batcher's depth (0.5), so a quad drawn before the first frame is opaque white.
    Vertex quad_template[4] = {{0, 0, 0.5f, 0xFFFFFFFF, 0, 0},
                               {0, 0, 0.5f, 0xFFFFFFFF, 0, 0},
                               {0, 0, 0.5f, 0xFFFFFFFF, 0, 0},
                               {0, 0, 0.5f, 0xFFFFFFFF, 0, 0}};
    bool blue_first = true;  // the bound renderer's vertex colour order
};

// The one drawing state; every quad reads it, so the accessor is inline.
extern DrawState g_draw_state;
inline DrawState& draw_state() {
    return g_draw_state;
}
void reset_draw_state();

// FillRect and DrawBitmap draw only while alpha is above 0; alpha lies in 0..1 and
// is never -0, so that is any bit of it set.
inline bool alpha_visible() {
    return std::bit_cast<uint32_t>(g_draw_state.alpha) != 0;
}

// Interface slot 102 in its two packings: blue, green, red in bytes 0 to 2 (for
// renderers that answer a nonzero vertex colour order, and before one is bound),
// or red, green, blue.
void SetColorBlueFirst(float red, float green, float blue);
void SetColorRedFirst(float red, float green, float blue);
// SetColor of byte values (each channel value / 255) in the vertex colour order: the
// same state, without the packing's arithmetic.
void set_colour_bytes(uint8_t red, uint8_t green, uint8_t blue);
// Interface slot 103.
void SetAlpha(float alpha);

// The vertex colour order of the bound renderer (blue first before one is bound);
// the interface table's builder sets it with the SetColor packing it chooses.
void set_vertex_colour_order(bool blue_first);
// Four channels in 0..1 packed in the vertex colour order.
uint32_t pack_colour(float red, float green, float blue, float alpha);
// Writes the packed colour into the four template vertices (after it changed, or
// after a primitive gave its corners colours of their own).
void restore_template_colour();

}  // namespace mirvo::render
