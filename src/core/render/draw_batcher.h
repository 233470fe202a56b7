// The draw batcher: quads written into a ring of locked renderer vertex buffers and
// drawn with one indexed call per batch, the texture of the pending batch, and the
// depth every batched vertex carries.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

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
    // Quads may be copied straight into the batch: buffers exist with room, alpha is
    // above 0, not in developer mode, no vertex filter pushed. Kept by
    // update_inline_quads() wherever one of these changes. (A full buffer is flushed
    // at once, which outside developer mode always succeeds, so an inline quad never
    // finds the buffer full.)
    bool inline_quads = false;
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
// Works out inline_quads again.
void update_inline_quads();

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
    if (texture != b.current_texture || !b.inline_quads) {
        add_quad_in_full(texture);
        return;
    }
    std::memcpy(b.write_pointer + 4 * b.quad_count, g_draw_state.quad_template, 4 * sizeof(Vertex));
    if (++b.quad_count == kQuadsPerBatch) Flush();
}

// The quad of FillRect and DrawBitmap, an axis-aligned rectangle: corners (x, y),
// (x + w, y), (x, y + h), (x + w, y + h) with the texture edges `edges` (left, top,
// right, bottom); nothing while alpha is 0. It is what filling the template and
// add_quad do, the common case written straight into the batch.
void add_rectangle_quad_in_full(void* texture, float x, float y, float x1, float y1, float left,
                                float top, float right, float bottom);

// Writes the four vertices of such a quad at `out`, each with the template's depth
// and colour `depth_colour` (as they lie in memory).
inline void write_rectangle_quad(Vertex* out, uint64_t depth_colour, float x, float y, float x1,
                                 float y1, const float* edges) {
    for (int i = 0; i < 4; ++i) std::memcpy(&out[i].z, &depth_colour, sizeof depth_colour);
    out[0].x = x, out[0].y = y;
    out[1].x = x1, out[1].y = y;
    out[2].x = x, out[2].y = y1;
    out[3].x = x1, out[3].y = y1;
#if defined(__SSE2__)
    // (left, top, right, bottom): its low half is the top-left corner's, its high
    // half the bottom-right one's; with the halves' first lanes exchanged, the
    // top-right and the bottom-left.
    const __m128 edge = _mm_loadu_ps(edges);
    const __m128 across = _mm_shuffle_ps(edge, edge, _MM_SHUFFLE(3, 0, 1, 2));
    _mm_storel_pi(reinterpret_cast<__m64*>(&out[0].u), edge);
    _mm_storel_pi(reinterpret_cast<__m64*>(&out[1].u), across);
    _mm_storeh_pi(reinterpret_cast<__m64*>(&out[2].u), across);
    _mm_storeh_pi(reinterpret_cast<__m64*>(&out[3].u), edge);
#else
    for (int i = 0; i < 4; ++i) {
        out[i].u = edges[(i & 1) * 2];
        out[i].v = edges[(i & 2) + 1];
    }
#endif
}

// The template's depth and colour as they lie in memory. The template's corners
// share one depth and colour outside DrawBitmapSegment, which never comes this way.
inline uint64_t template_depth_colour() {
    uint64_t depth_colour;
    std::memcpy(&depth_colour, &g_draw_state.quad_template[0].z, sizeof depth_colour);
    return depth_colour;
}

inline void add_rectangle_quad(void* texture, float x, float y, float w, float h,
                               const float* edges) {
    DrawBatcher& b = g_draw_batcher;
    const float x1 = x + w, y1 = y + h;
    const int32_t count = b.quad_count;
    if (texture != b.current_texture || !b.inline_quads) {
        add_rectangle_quad_in_full(texture, x, y, x1, y1, edges[0], edges[1], edges[2], edges[3]);
        return;
    }
    write_rectangle_quad(b.write_pointer + 4 * static_cast<uint32_t>(count), template_depth_colour(),
                         x, y, x1, y1, edges);
    b.quad_count = count + 1;
    if (count + 1 == kQuadsPerBatch) Flush();
}

// add_rectangle_quad for a loop of many quads: the batch's write position, bound
// texture and template colour are kept in locals between quads. Anything else that
// touches the batch or the drawing state in between (a colour change) must come
// after store() and be followed by load(). A loop may also write quads itself with
// write_rectangle_quad at vertices() + 4 x count() while its texture is texture()
// and the batch is not full(), then set_count().
class RectangleQuadWriter {
public:
    RectangleQuadWriter() { load(); }
    ~RectangleQuadWriter() { store(); }
    RectangleQuadWriter(const RectangleQuadWriter&) = delete;
    RectangleQuadWriter& operator=(const RectangleQuadWriter&) = delete;

    void load() {
        const DrawBatcher& b = g_draw_batcher;
        // Without inline quads no texture is the bound one: every quad goes in full.
        // Nor is "no texture", so that a texture() of a loop's own is never null.
        texture_ = b.inline_quads && b.current_texture != nullptr ? b.current_texture
                                                                  : &g_no_inline_texture;
        out_ = b.write_pointer;
        count_ = b.quad_count;
        depth_colour_ = template_depth_colour();
    }
    void store() const { g_draw_batcher.quad_count = count_; }

    void add(void* texture, float x, float y, float w, float h, const float* edges) {
        const float x1 = x + w, y1 = y + h;
        if (texture != texture_) {
            store();
            add_rectangle_quad_in_full(texture, x, y, x1, y1, edges[0], edges[1], edges[2], edges[3]);
            load();
            return;
        }
        write_rectangle_quad(out_ + 4 * static_cast<uint32_t>(count_), depth_colour_, x, y, x1, y1,
                             edges);
        if (++count_ == kQuadsPerBatch) flush();
    }

    void* texture() const { return texture_; }
    Vertex* vertices() const { return out_; }
    int32_t count() const { return count_; }
    uint64_t depth_colour() const { return depth_colour_; }
    void set_count(int32_t count) { count_ = count; }
    bool full() const { return count_ == kQuadsPerBatch; }
    void flush() {
        store();
        Flush();
        load();
    }

private:
    static inline char g_no_inline_texture = 0;
    void* texture_;
    Vertex* out_;
    int32_t count_;
    uint64_t depth_colour_;
};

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
