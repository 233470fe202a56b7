// The current drawing colour and alpha, packed for the renderer's vertex colour
// order and written into the quad template's four vertices.
#pragma once

#include <cstdint>

#include "mirvo/records.h"

namespace mirvo::render {

struct DrawState {
    float red = 1, green = 1, blue = 1;
    float alpha = 1;
    uint32_t packed_colour = 0xFFFFFFFF;  // bytes in the vertex colour order, alpha fourth
    Vertex quad_template[4] = {};
    bool blue_first = true;  // the bound renderer's vertex colour order
};

// The one drawing state; every quad reads it, so the accessor is inline.
extern DrawState g_draw_state;
inline DrawState& draw_state() {
    return g_draw_state;
}
void reset_draw_state();

// Interface slot 102 in its two packings: blue, green, red in bytes 0 to 2 (for
// renderers that answer a nonzero vertex colour order, and before one is bound),
// or red, green, blue.
void SetColorBlueFirst(float red, float green, float blue);
void SetColorRedFirst(float red, float green, float blue);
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
