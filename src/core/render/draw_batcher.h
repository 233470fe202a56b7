// The draw batcher: quads written into a ring of locked renderer vertex buffers and
// drawn with one indexed call per batch, the texture of the pending batch, and the
// depth every batched vertex carries.
#pragma once

#include <cstdint>
#include <cstring>

#include "mirvo/backends.h"
#include "platform/input_state.h"
#include "render/draw_state.h"
#include "render/vertex_filters.h"

namespace mirvo::render {

constexpr int32_t kRingBuffers = 32;
constexpr int32_t kQuadsPerBatch = 64;
constexpr int32_t kRingVertices = 4 * kQuadsPerBatch;    // 256
constexpr int32_t kQuadIndexCount = 6 * kQuadsPerBatch;  // 384
constexpr int32_t kTriangleEntries = 32768;  // vertices and indices of one DrawTriangles call

struct DrawBatcher {
    int32_t blend_mode = -1;  // last mode sent to the renderer
    int32_t draw_mode = -1;
    void* current_texture = nullptr;  // bound to stage 0 for the pending batch
    void* ring[kRingBuffers] = {};
    void* quad_indices = nullptr;
    void* triangle_indices = nullptr;
    void* triangle_vertices = nullptr;
    int32_t quad_count = 0;  // quads written to the current ring buffer
    int32_t ring_position = 0;
    Vertex* write_pointer = nullptr;  // the locked current ring buffer; null: no buffers
    int32_t triangle_count = 0;       // since the start of the render pass
    int32_t batch_count = 0;
    // The program's developer mode, read when batching starts and at every render
    // pass, so that adding a quad asks no more than this flag.
    bool developer_mode = false;
};

extern DrawBatcher g_draw_batcher;
inline DrawBatcher& batcher() {
    return g_draw_batcher;
}
// The process start: no buffers, both cached modes -1, nothing bound or written.
void reset_batcher();

// After the renderer came up: blend mode 0, draw mode 1 and no texture, each sent
// to the renderer; the ring starts again at its first buffer.
void start_batching(RendImp* renderer);
// Creates the ring, the quad index buffer (filled with two triangles a quad) and
// the DrawTriangles buffers, and locks the first ring buffer for writing.
void create_batch_buffers(RendImp* renderer);
// Releases every buffer that exists and forgets the handles.
void release_batch_buffers(RendImp* renderer);

// Draws the pending quads with one indexed call and moves on to the next ring
// buffer. In developer mode a call from another thread is refused with a popup;
// false then, true otherwise.
bool Flush();

// Adds the quad template (positions and texture coordinates filled by the caller)
// to the batch with `texture` on stage 0, after the active vertex filters. The
// common case (same texture, room in the batch, no filter, not developing) is one
// 96-byte copy; everything else takes add_quad_in_full.
void add_quad_in_full(void* texture);
inline void add_quad(void* texture) {
    DrawBatcher& b = g_draw_batcher;
    if (b.write_pointer == nullptr) return;  // no renderer buffers to draw into
    if (texture != b.current_texture || b.developer_mode || vertex_filters_in_use() ||
        b.quad_count >= kQuadsPerBatch) {
        add_quad_in_full(texture);
        return;
    }
    std::memcpy(b.write_pointer + 4 * b.quad_count, g_draw_state.quad_template, 4 * sizeof(Vertex));
    if (++b.quad_count == kQuadsPerBatch) Flush();
}

// Binds `texture` (null: none; always none in the overdraw view) to stage 0,
// flushing the pending quads first when it differs from the bound one.
void bind_texture(void* texture);

// Developer mode of the bound program, as last read.
inline bool developer_mode() {
    return g_draw_batcher.developer_mode;
}
// Reads the program's developer mode again (the start of each render pass).
void refresh_developer_mode();
// The developer's overdraw view: developer mode while F9 is held.
inline bool overdraw_view() {
    constexpr int32_t kF9 = 120;
    return g_draw_batcher.developer_mode && platform::stored_input_state(kF9) != 0;
}

// The depth written into every batched vertex and the depth range of the renderer;
// the SetDepth and SetDepthRange slots keep their values here.
struct DepthState {
    float depth = 0.5f;
    float range_min = 0.1f;
    float range_mid = 0.5f;
    float range_max = 1.0f;
};
DepthState& depth_state();
// Sends the saved depth to a new renderer: the depth into the quad template, the
// range (minimum at least 0.1, maximum at least the minimum) to the renderer.
void resend_depth_state(RendImp* renderer);

}  // namespace mirvo::render
