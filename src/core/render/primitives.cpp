// The primitives. Quads fill the template's positions and texture coordinates and
// join the batch; lines and triangle lists are drawn at once, after the batch.
#include "render/primitives.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

#include "mirvo/levels.h"
#include "platform/implementation_libraries.h"
#include "render/draw_batcher.h"
#include "render/draw_state.h"
#include "runtime/log.h"

namespace mirvo::render {

namespace {

// Corners in template order: top-left, top-right, bottom-left, bottom-right.
struct Corners {
    // Corner i of the quad is (x[i], y[i]); set_positions copies the corners into the four
    // template vertices in the same index order.
    float x[4];
    float y[4];
};

inline void set_positions(Vertex* quad, const Corners& corners) {
    for (int i = 0; i < 4; ++i) {
        quad[i].x = corners.x[i];
        quad[i].y = corners.y[i];
    }
}

// Texture corners follow the same order as the positions. u runs from left to right across
// vertices 0 and 1, and likewise across 2 and 3. v runs from top (vertices 0 and 1) to bottom
// (vertices 2 and 3).
inline void set_texture_rectangle(Vertex* quad, float left, float top, float right, float bottom) {
    quad[0].u = left;
    quad[0].v = top;
    quad[1].u = right;
    quad[1].v = top;
    quad[2].u = left;
    quad[2].v = bottom;
    quad[3].u = right;
    quad[3].v = bottom;
}

inline void set_bitmap_coordinates(Vertex* quad, const Bitmap* bitmap) {
    set_texture_rectangle(quad, bitmap->hw.u_left, bitmap->hw.v_top, bitmap->hw.u_right,
                          bitmap->hw.v_bottom);
}

// Builds an axis-aligned quad from its top-left corner; a negative width or height mirrors it
// across x or y.
inline void set_rectangle(Vertex* quad, float x, float y, float width, float height) {
    quad[0].x = x;
    quad[0].y = y;
    quad[1].x = x + width;
    quad[1].y = y;
    quad[2].x = x;
    quad[2].y = y + height;
    quad[3].x = x + width;
    quad[3].y = y + height;
}

// 1 / sqrt(value) from the bit pattern of the float, refined by one Newton step
// (within about 0.2 %).
inline float approximate_inverse_sqrt(float value) {
    const uint32_t bits = 0x5F3759DFu - (std::bit_cast<uint32_t>(value) >> 1);
    const float guess = std::bit_cast<float>(bits);
    // One Newton-Raphson step for y = 1/sqrt(value), y' = y * (1.5 - 0.5 * value * y * y), shrinks
    // the error of the guess taken from the bit pattern.
    return guess * (1.5f - 0.5f * value * guess * guess);
}

// A null write pointer means the batch has nothing to write into, and the primitives that draw
// directly then return without drawing.
bool batch_ready() {
    return batcher().write_pointer != nullptr;
}

// An unbatched line: the pending quads first, then no texture, then the line.
void draw_line(const Vertex& from, const Vertex& to) {
    if (!batch_ready()) return;
    // Flushing first draws the quads already batched, so the line lands on top of them in call
    // order; the null texture binding draws it untextured.
    Flush();
    bind_texture(nullptr);
    RendImp* renderer = platform::renderer_imp();
    renderer->ops->DrawLine(renderer, &from, &to);
}

}  // namespace

void DrawBitmap(Bitmap* bitmap, float x, float y) {
    if (!drawable(bitmap)) return;  // and nothing at alpha 0, as for FillRect
    // u_left, v_top, u_right, v_bottom lie one after another in the record.
    static_assert(offsetof(BitmapHardwareData, v_bottom) ==
                  offsetof(BitmapHardwareData, u_left) + 3 * sizeof(float));
    // Points at u_left so that the callee reads u_left, v_top, u_right and v_bottom as one
    // four-float array, the same shape as kCentre in FillRect.
    const auto* edges = reinterpret_cast<const float*>(reinterpret_cast<const char*>(&bitmap->hw) +
                                                       offsetof(BitmapHardwareData, u_left));
    add_rectangle_quad(bitmap->hw.renderer_data, x, y, static_cast<float>(bitmap->width),
                       static_cast<float>(bitmap->height), edges);
}

void DrawBitmapRotated(Bitmap* bitmap, float center_x, float center_y, float angle, float scale) {
    if (!drawable(bitmap)) return;
    const float half_width = static_cast<float>(bitmap->width) * scale * 0.5f;
    const float half_height = static_cast<float>(bitmap->height) * scale * 0.5f;
    // An odd size has no whole-pixel centre: moving half a (scaled) pixel keeps the
    // unrotated bitmap on whole pixels.
    if (bitmap->width & 1) center_x -= scale * 0.5f;
    if (bitmap->height & 1) center_y -= scale * 0.5f;
    // Each corner offset (dx, dy) from the centre is rotated by the angle. For a 10x6 bitmap at
    // scale 1, centre (100, 50) and angle 0, the corners are (95, 47), (105, 47), (95, 53) and
    // (105, 53). At angle pi/2 (c = 0, s = 1), the top-left offset (-5, -3) becomes (3, -5).
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float dx[4] = {-half_width, half_width, -half_width, half_width};
    const float dy[4] = {-half_height, -half_height, half_height, half_height};
    Corners corners;
    for (int i = 0; i < 4; ++i) {
        corners.x[i] = center_x + dx[i] * c - dy[i] * s;
        corners.y[i] = center_y + dx[i] * s + dy[i] * c;
    }
    Vertex* quad = draw_state().quad_template;
    set_positions(quad, corners);
    set_bitmap_coordinates(quad, bitmap);
    add_quad(bitmap->hw.renderer_data);
}

void DrawBitmapSegment(Bitmap* bitmap, float x1, float y1, float x2, float y2, float width1,
                       float width2, float red1, float green1, float blue1, float alpha1,
                       float red2, float green2, float blue2, float alpha2) {
    if (!drawable(bitmap)) return;
    // (nx, ny) is the unit normal of the segment, scaled by each end's half width to place the
    // corners. From (0, 0) to (10, 0), dx = -10 and dy = 0, so inverse_length is about 0.1 and the
    // normal is about (0, -1). A width1 of 4 then gives corners (0, 2) and (0, -2) at the first
    // end.
    const float dx = x1 - x2;
    const float dy = y1 - y2;
    const float inverse_length = approximate_inverse_sqrt(dx * dx + dy * dy);
    // Equal points give a zero normal (0 times a large finite value): the corners
    // collapse onto the points.
    const float nx = -dy * inverse_length;
    const float ny = dx * inverse_length;
    const float half1 = width1 * 0.5f;
    const float half2 = width2 * 0.5f;
    const Corners corners = {{x1 - nx * half1, x1 + nx * half1, x2 - nx * half2, x2 + nx * half2},
                             {y1 - ny * half1, y1 + ny * half1, y2 - ny * half2, y2 + ny * half2}};
    Vertex* quad = draw_state().quad_template;
    set_positions(quad, corners);
    set_bitmap_coordinates(quad, bitmap);
    const uint32_t colour1 = pack_colour(red1, green1, blue1, alpha1);
    const uint32_t colour2 = pack_colour(red2, green2, blue2, alpha2);
    // Vertices 0 and 1 lie at the first point and vertices 2 and 3 at the second, so the colour
    // blends from colour1 to colour2 along the segment.
    quad[0].colour = quad[1].colour = colour1;
    quad[2].colour = quad[3].colour = colour2;
    add_quad(bitmap->hw.renderer_data);
    // The per-vertex colours were written into the shared template. Restoring it keeps them out of
    // later quads that set no colour, such as those from DrawBitmapRotated.
    restore_template_colour();
}

void DrawBitmapPart(Bitmap* bitmap, float x, float y, float start_x, float start_y, float end_x,
                    float end_y) {
    // Width and height divide the texture span below, so a zero size is refused here.
    if (!drawable(bitmap) || bitmap->width <= 0 || bitmap->height <= 0) return;
    const BitmapHardwareData& hw = bitmap->hw;
    // Texture units per source pixel. With u_left 0, u_right 0.5 and width 64, a start_x of 16 and
    // end_x of 32 sample u from 0.125 to 0.25 and draw 16 units wide at x.
    const float u_step = (hw.u_right - hw.u_left) / static_cast<float>(bitmap->width);
    const float v_step = (hw.v_bottom - hw.v_top) / static_cast<float>(bitmap->height);
    Vertex* quad = draw_state().quad_template;
    set_rectangle(quad, x, y, end_x - start_x, end_y - start_y);
    set_texture_rectangle(quad, hw.u_left + u_step * start_x, hw.v_top + v_step * start_y,
                          hw.u_left + u_step * end_x, hw.v_top + v_step * end_y);
    add_quad(hw.renderer_data);
}

void FillRect(float x, float y, float width, float height) {
    static constexpr float kCentre[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    // Uses no texture and sets every texture coordinate to 0.5.
    add_rectangle_quad(nullptr, x, y, width, height, kCentre);
}

void DrawLine(float x1, float y1, float x2, float y2) {
    // Both ends take the current packed colour and depth, with zero texture coordinates.
    const uint32_t colour = draw_state().packed_colour;
    const float z = depth_state().depth;
    const Vertex from = {x1, y1, z, colour, 0.0f, 0.0f};
    const Vertex to = {x2, y2, z, colour, 0.0f, 0.0f};
    draw_line(from, to);
}

void DrawLineVertices(const Vertex* vertices) {
    // Reads exactly two vertices, vertices[0] and vertices[1].
    if (vertices == nullptr) return;
    draw_line(vertices[0], vertices[1]);
}

void DrawTriangles(Bitmap* bitmap, const Vertex* vertices, int32_t vertex_count,
                   const uint16_t* indices, int32_t index_count) {
    // A bitmap that is not drawable (loading, hibernated) draws nothing, as in every
    // other primitive; only no bitmap at all means untextured triangles.
    if (!batch_ready() || (bitmap != nullptr && !drawable(bitmap))) return;
    // Flush and the texture binding happen before the size checks, so a call refused for size
    // still draws the pending quads.
    Flush();
    bind_texture(bitmap != nullptr ? bitmap->hw.renderer_data : nullptr);
    for (const auto& [what, count] :
         {std::pair{"vertices", vertex_count}, {"indices", index_count}}) {
        // Both counts are checked against the same limit; the first one over it gives one warning
        // and nothing is drawn.
        if (count <= kTriangleEntries) continue;
        runtime::Popup(MV_LEVEL_WARNING,
                       "Too many %s (%d) for DrawTriangles call. Maximum is %d. Not drawing "
                       "anything for this call.",
                       what, count, kTriangleEntries);
        return;
    }
    // Nothing to copy from: no triangle can be drawn.
    if (vertex_count <= 0 || index_count < 3 || vertices == nullptr || indices == nullptr) return;

    DrawBatcher& b = batcher();
    RendImp* renderer = platform::renderer_imp();
    const RendImpOps& ops = *renderer->ops;
    // Indices and vertices are copied into the batcher's triangle buffers and then drawn as
    // index_count / 3 triangles. With 7 indices that is 2 triangles, and the last index is unused.
    if (uint16_t* target = ops.LockIndexBuffer(renderer, b.triangle_indices))
        std::memcpy(target, indices, static_cast<size_t>(index_count) * sizeof(uint16_t));
    ops.UnlockIndexBuffer(renderer, b.triangle_indices);
    if (Vertex* target = ops.LockVertexBuffer(renderer, b.triangle_vertices))
        std::memcpy(target, vertices, static_cast<size_t>(vertex_count) * sizeof(Vertex));
    ops.UnlockVertexBuffer(renderer, b.triangle_vertices);
    ops.DrawIndexed(renderer, b.triangle_vertices, vertex_count, b.triangle_indices,
                    index_count / 3);
    // Locks the ring buffer at ring_position again as the batch's write pointer, so quads added
    // after this call go on batching.
    b.write_pointer = ops.LockVertexBuffer(renderer, b.ring[b.ring_position]);
    update_inline_quads();
    // Counts this draw in the batcher's triangle and batch totals.
    b.triangle_count += index_count / 3;
    b.batch_count += 1;
    Flush();
}

}  // namespace mirvo::render
