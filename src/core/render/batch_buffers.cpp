// The batcher's buffers on the renderer: created when the renderer comes up,
// released before it shuts down.
#include "render/batch_buffers.h"

#include <algorithm>

#include "render/draw_state.h"

namespace mirvo::render {

namespace {
// Shared by all drawing through batcher() and depth_state(); reset_batcher replaces both with
// defaults without releasing any renderer buffers.
DrawBatcher g_batcher;
DepthState g_depth;
}  // namespace

DrawBatcher& batcher() {
    return g_batcher;
}

void reset_batcher() {
    g_batcher = DrawBatcher{};
    g_depth = DepthState{};
}

void start_batching(RendImp* renderer) {
    const RendImpOps& ops = *renderer->ops;
    // Each default is both recorded and pushed to the renderer, so the cached blend mode, draw
    // mode and texture match what the renderer holds.
    g_batcher.blend_mode = 0;
    ops.SetBlendMode(renderer, 0);
    g_batcher.draw_mode = 1;
    ops.SetDrawMode(renderer, 1);
    g_batcher.current_texture = nullptr;
    ops.SetTexture(renderer, 0, nullptr);
    g_batcher.ring_position = 0;
    g_batcher.quad_count = 0;
}

void create_batch_buffers(RendImp* renderer) {
    const RendImpOps& ops = *renderer->ops;
    // Every ring slot gets its own vertex buffer; all of them exist before the first slot is
    // locked at the end.
    for (void*& buffer : g_batcher.ring) buffer = ops.CreateVertexBuffer(renderer, kRingVertices);
    g_batcher.quad_indices = ops.CreateIndexBuffer(renderer, kQuadIndexCount);
    g_batcher.triangle_indices = ops.CreateIndexBuffer(renderer, kTriangleEntries);
    g_batcher.triangle_vertices = ops.CreateVertexBuffer(renderer, kTriangleEntries);

    // Quad q is the corners 4q to 4q+3 (top-left, top-right, bottom-left,
    // bottom-right) as two triangles sharing the diagonal.
    if (uint16_t* indices = ops.LockIndexBuffer(renderer, g_batcher.quad_indices)) {
        for (int32_t quad = 0; quad < kQuadsPerBatch; ++quad) {
            // Quad 3 uses corners 12 to 15, giving 12,13,14,13,14,15 at index entries 18 to 23;
            // the corner numbers are 16-bit, so 4 * quad + 3 must stay below 65536 for the casts
            // to hold.
            const auto first = static_cast<uint16_t>(4 * quad);
            const uint16_t six[6] = {first,
                                     static_cast<uint16_t>(first + 1),
                                     static_cast<uint16_t>(first + 2),
                                     static_cast<uint16_t>(first + 1),
                                     static_cast<uint16_t>(first + 2),
                                     static_cast<uint16_t>(first + 3)};
            std::copy(six, six + 6, indices + 6 * quad);
        }
    }
    ops.UnlockIndexBuffer(renderer, g_batcher.quad_indices);
    // The first ring buffer is left locked, with write_pointer ready for the first quad;
    // release_batch_buffers clears the pointer.
    g_batcher.write_pointer = ops.LockVertexBuffer(renderer, g_batcher.ring[0]);
}

void release_batch_buffers(RendImp* renderer) {
    const RendImpOps& ops = *renderer->ops;
    // Null entries are skipped, so release can follow a partial create or run a second time.
    for (void*& buffer : g_batcher.ring) {
        if (buffer != nullptr) ops.ReleaseVertexBuffer(renderer, buffer);
        buffer = nullptr;
    }
    if (g_batcher.quad_indices != nullptr) ops.ReleaseIndexBuffer(renderer, g_batcher.quad_indices);
    if (g_batcher.triangle_indices != nullptr)
        ops.ReleaseIndexBuffer(renderer, g_batcher.triangle_indices);
    if (g_batcher.triangle_vertices != nullptr)
        ops.ReleaseVertexBuffer(renderer, g_batcher.triangle_vertices);
    g_batcher.quad_indices = g_batcher.triangle_indices = g_batcher.triangle_vertices = nullptr;
    g_batcher.write_pointer = nullptr;
    g_batcher.quad_count = 0;
}

DepthState& depth_state() {
    return g_depth;
}

void resend_depth_state(RendImp* renderer) {
    // Every vertex of the quad template takes the current depth, so quads built from it afterwards
    // are drawn at that depth.
    for (Vertex& vertex : draw_state().quad_template) vertex.z = g_depth.depth;
    // range_min is kept at 0.1 or more and range_max at range_min or more before sending, so min 0
    // and max 0.05 become 0.1 and 0.1; range_mid is sent as stored.
    g_depth.range_min = std::max(g_depth.range_min, 0.1f);
    g_depth.range_max = std::max(g_depth.range_max, g_depth.range_min);
    renderer->ops->SetDepthRange(renderer, g_depth.range_min, g_depth.range_mid, g_depth.range_max);
}

}  // namespace mirvo::render
