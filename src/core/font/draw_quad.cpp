// DrawQuad: one quad through four vertices the caller built, textured with a part of
// a bitmap (u and v from 0 to 1 across it) or untextured.
#include <utility>

#include "font/text.h"
#include "render/draw_batcher.h"
#include "render/draw_state.h"
#include "render/primitives.h"

namespace mirvo::font {

void DrawQuad(Bitmap* bitmap, const Vertex* vertices) {
    if (vertices == nullptr) return;
    if (bitmap != nullptr && !render::drawable(bitmap)) return;
    render::DrawState& state = render::draw_state();
    Vertex* quad = state.quad_template;
    for (int i = 0; i < 4; ++i) {
        quad[i] = vertices[i];
        // Callers give colours as blue, green, red, alpha.
        if (!state.blue_first) {
            auto* bytes = reinterpret_cast<uint8_t*>(&quad[i].colour);
            std::swap(bytes[0], bytes[2]);
        }
        if (bitmap != nullptr) {
            const BitmapHardwareData& hw = bitmap->hw;
            quad[i].u = hw.u_left + (hw.u_right - hw.u_left) * vertices[i].u;
            quad[i].v = hw.v_top + (hw.v_bottom - hw.v_top) * vertices[i].v;
        }
    }
    render::add_quad(bitmap != nullptr ? bitmap->hw.renderer_data : nullptr);
    // The template goes back to the current colour and depth for the next quad.
    render::restore_template_colour();
    for (int i = 0; i < 4; ++i) quad[i].z = render::depth_state().depth;
}

}  // namespace mirvo::font
