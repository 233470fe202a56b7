// The draw batcher: its buffers on the renderer (created when the renderer comes
// up, released before it shuts down), adding quads and flushing batches.
#include "render/draw_batcher.h"

#include <algorithm>
#include <cstring>

#include "mirvo/levels.h"
#include "platform/implementation_libraries.h"
#include "platform/input_state.h"
#include "render/draw_state.h"
#include "render/vertex_filters.h"
#include "runtime/core_state.h"
#include "runtime/log.h"
#include "services/threads.h"

namespace mirvo::render {

// The one batcher; the inline add paths in the header read and write its fields directly, so any
// change to a field that inline_quads depends on must be followed by update_inline_quads().
DrawBatcher g_draw_batcher;

namespace {
// Kept here rather than only in the renderer so that resend_depth_state can replay it into a new
// renderer; its default depth 0.5 matches the template's starting z.
DepthState g_depth;
}  // namespace

// Handles are overwritten, not released; release_batch_buffers is what frees them.
void reset_batcher() {
    g_draw_batcher = DrawBatcher{};
    g_depth = DepthState{};
}

// Developer mode is read first so inline_quads is current. Each mode is both cached and sent, so
// the cache and the renderer agree.
void start_batching(RendImp* renderer) {
    refresh_developer_mode();
    const RendImpOps& ops = *renderer->ops;
    g_draw_batcher.blend_mode = 0;
    ops.SetBlendMode(renderer, 0);
    g_draw_batcher.draw_mode = 1;
    ops.SetDrawMode(renderer, 1);
    g_draw_batcher.current_texture = nullptr;
    ops.SetTexture(renderer, 0, nullptr);
    g_draw_batcher.ring_position = 0;
    g_draw_batcher.quad_count = 0;
}

void create_batch_buffers(RendImp* renderer) {
    const RendImpOps& ops = *renderer->ops;
    for (void*& buffer : g_draw_batcher.ring)
        buffer = ops.CreateVertexBuffer(renderer, kRingVertices);
    g_draw_batcher.quad_indices = ops.CreateIndexBuffer(renderer, kQuadIndexCount);
    g_draw_batcher.triangle_indices = ops.CreateIndexBuffer(renderer, kTriangleEntries);
    g_draw_batcher.triangle_vertices = ops.CreateVertexBuffer(renderer, kTriangleEntries);

    // Quad q is the corners 4q to 4q+3 (top-left, top-right, bottom-left,
    // bottom-right) as two triangles sharing the diagonal.
    if (uint16_t* indices = ops.LockIndexBuffer(renderer, g_draw_batcher.quad_indices)) {
        // Example: quad 2 has first = 8 and writes 8, 9, 10, 9, 10, 11 at entries 12 to 17. The
        // largest first is 252, well inside uint16_t. The fill is skipped when the lock fails, but
        // the unlock still runs.
        for (int32_t quad = 0; quad < kQuadsPerBatch; ++quad) {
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
    ops.UnlockIndexBuffer(renderer, g_draw_batcher.quad_indices);
    // A non-null write_pointer is what lets quads be added at all; the recomputed inline_quads
    // picks it up.
    g_draw_batcher.write_pointer = ops.LockVertexBuffer(renderer, g_draw_batcher.ring[0]);
    update_inline_quads();
}

// The null checks let this run after a partial creation or a second time. A null write_pointer
// afterwards makes every add return at once.
void release_batch_buffers(RendImp* renderer) {
    const RendImpOps& ops = *renderer->ops;
    for (void*& buffer : g_draw_batcher.ring) {
        if (buffer != nullptr) ops.ReleaseVertexBuffer(renderer, buffer);
        buffer = nullptr;
    }
    if (g_draw_batcher.quad_indices != nullptr)
        ops.ReleaseIndexBuffer(renderer, g_draw_batcher.quad_indices);
    if (g_draw_batcher.triangle_indices != nullptr)
        ops.ReleaseIndexBuffer(renderer, g_draw_batcher.triangle_indices);
    if (g_draw_batcher.triangle_vertices != nullptr)
        ops.ReleaseVertexBuffer(renderer, g_draw_batcher.triangle_vertices);
    g_draw_batcher.quad_indices = g_draw_batcher.triangle_indices =
        g_draw_batcher.triangle_vertices = nullptr;
    g_draw_batcher.write_pointer = nullptr;
    g_draw_batcher.quad_count = 0;
    update_inline_quads();
}

// Every condition is cheap; add_quad then tests only this flag and the texture.
void update_inline_quads() {
    DrawBatcher& b = g_draw_batcher;
    b.inline_quads = b.write_pointer != nullptr && b.quad_count < kQuadsPerBatch &&
                     alpha_visible() && !b.developer_mode && !vertex_filters_in_use();
}

void refresh_developer_mode() {
    const ProgramInterface* prog = runtime::program();
    g_draw_batcher.developer_mode = prog != nullptr && prog->developer_mode != 0;
    update_inline_quads();
}

// The thread check applies only in developer mode. An empty batch draws nothing and keeps its ring
// buffer.
bool Flush() {
    if (developer_mode() && !services::IsMainThread()) {
        runtime::Popup(MV_LEVEL_WARNING, "Call to Flush from non-renderer thread.");
        return false;
    }
    DrawBatcher& b = g_draw_batcher;
    if (b.quad_count == 0) return true;
    // Two triangles a quad: a full batch of 64 quads draws 256 vertices as 128 triangles.
    b.triangle_count += 2 * b.quad_count;
    b.batch_count += 1;
    if (overdraw_view()) {
        // White at about 10 % alpha, the same bytes in either colour order: where
        // many quads overlap the picture turns bright.
        constexpr uint32_t kOverdraw = 255u | 255u << 8 | 255u << 16 | 25u << 24;
        // This recolours vertices already in the buffer, just before they are drawn.
        for (int32_t i = 0; i < 4 * b.quad_count; ++i) b.write_pointer[i].colour = kOverdraw;
    }
    RendImp* renderer = platform::renderer_imp();
    const RendImpOps& ops = *renderer->ops;
    void* buffer = b.ring[b.ring_position];
    // The buffer must be unlocked before it is drawn. The next one is locked at once, so
    // write_pointer always points into a locked buffer.
    ops.UnlockVertexBuffer(renderer, buffer);
    ops.SetTexture(renderer, 0, b.current_texture);
    ops.DrawIndexed(renderer, buffer, 4 * b.quad_count, b.quad_indices, 2 * b.quad_count);
    // With 32 buffers, position 31 wraps to 0.
    b.ring_position = (b.ring_position + 1) % kRingBuffers;
    b.write_pointer = ops.LockVertexBuffer(renderer, b.ring[b.ring_position]);
    b.quad_count = 0;
    update_inline_quads();
    return true;
}

void bind_texture(void* texture) {
    if (overdraw_view()) texture = nullptr;  // the overdraw view draws untextured
    DrawBatcher& b = g_draw_batcher;
    // Pending quads were written for the old texture, so they are drawn before stage 0 changes.
    if (texture == b.current_texture) return;
    Flush();
    b.current_texture = texture;
    if (RendImp* renderer = platform::renderer_imp())
        renderer->ops->SetTexture(renderer, 0, texture);
}

void add_quad_in_full(void* texture) {
    DrawBatcher& b = g_draw_batcher;
    if (b.write_pointer == nullptr) return;
    const Vertex* quad = draw_state().quad_template;
    // Filters work on a copy: what they change belongs to this quad only, while the
    // template keeps the current colour and depth for the next one.
    Vertex filtered[4];
    // Filters run before bind_texture, whose flush can move write_pointer; this is why the check
    // below runs again.
    if (vertex_filters_in_use()) {
        std::memcpy(filtered, quad, sizeof filtered);
        ApplyVertexFilters(filtered, 4);
        quad = filtered;
    }
    bind_texture(texture);
    // A full batch that could not be flushed (another thread, developer mode) takes
    // no more quads.
    if (b.quad_count >= kQuadsPerBatch || b.write_pointer == nullptr) return;
    std::memcpy(b.write_pointer + 4 * b.quad_count, quad, 4 * sizeof(Vertex));
    // A full batch is flushed straight away, so the next add finds room.
    if (++b.quad_count == kQuadsPerBatch) Flush();
}

void add_rectangle_quad_in_full(void* texture, float x, float y, float x1, float y1, float left,
                                float top, float right, float bottom) {
    if (!alpha_visible()) return;
    Vertex* t = g_draw_state.quad_template;
    // Only positions and texture coordinates change; z and colour stay as the template holds them.
    // The corner order (top-left, top-right, bottom-left, bottom-right) matches the quad index
    // layout.
    t[0].x = x, t[0].y = y, t[0].u = left, t[0].v = top;
    t[1].x = x1, t[1].y = y, t[1].u = right, t[1].v = top;
    t[2].x = x, t[2].y = y1, t[2].u = left, t[2].v = bottom;
    t[3].x = x1, t[3].y = y1, t[3].u = right, t[3].v = bottom;
    add_quad_in_full(texture);
}

DepthState& depth_state() {
    return g_depth;
}

void resend_depth_state(RendImp* renderer) {
    // The clamped range is stored back into g_depth. For example, a minimum of 0 becomes 0.1, and
    // a maximum of 0.05 is then raised to 0.1. range_mid is sent unchanged.
    for (Vertex& vertex : draw_state().quad_template) vertex.z = g_depth.depth;
    g_depth.range_min = std::max(g_depth.range_min, 0.1f);
    g_depth.range_max = std::max(g_depth.range_max, g_depth.range_min);
    renderer->ops->SetDepthRange(renderer, g_depth.range_min, g_depth.range_mid, g_depth.range_max);
}

}  // namespace mirvo::render
