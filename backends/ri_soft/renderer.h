// The software renderer: device state, textures and buffers, the recording of draws
// into batches, and presenting. Called on the main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "kernels.h"
#include "mirvo/mirvo.h"
#include "raster.h"
#include "surface.h"
#include "workers.h"

namespace mirvo::soft {

struct VertexBuffer {
    std::vector<Vertex> vertices;
};

struct IndexBuffer {
    std::vector<uint16_t> indices;
};

class Renderer {
  public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // The device.
    std::string description() const;
    bool resolution_supported(int32_t width, int32_t height) const;
    bool init(MirvoInterface* core, CoreContext* context, ParameterBlock* parameters);
    bool reset(int32_t width, int32_t height, bool windowed);
    void shutdown();
    void set_core(MirvoInterface* core) { core_ = core; }

    // Textures and targets.
    bool upload(Bitmap* bitmap);
    void free_texture(BitmapHardwareData* hw);
    void create_render_target(Bitmap* bitmap);
    void refresh_render_target(Bitmap* bitmap);
    bool set_render_target(Bitmap* bitmap);

    // The frame.
    void begin_scene() {}
    void end_scene();
    void clear(uint32_t colour, uint32_t transparency);
    void set_transform(const Matrix* matrix);
    bool set_viewport(int32_t x, int32_t y, int32_t width, int32_t height);
    void reset_viewport();
    void set_blend_mode(int32_t mode) { blend_ = (mode >= 0 && mode <= 4) ? mode : 0; }
    void set_draw_mode(int32_t mode) { draw_mode_ = (mode >= 0 && mode <= 3) ? mode : 1; }
    void set_depth_range(float min_depth, float max_depth);
    void set_depth_test(bool on) { depth_test_ = on; }
    void set_smooth(bool on) { smooth_ = on; }
    void set_address(int32_t mode) { address_ = (mode >= 0 && mode <= 2) ? mode : 0; }
    void set_texture(int32_t stage, void* texture);
    void draw_line(const Vertex* from, const Vertex* to);
    void draw_indexed(void* vertex_buffer, int32_t vertex_count, void* index_buffer,
                      int32_t triangle_count);

    // Buffers.
    void* create_vertex_buffer(int32_t count);
    void release_vertex_buffer(void* buffer);
    Vertex* lock_vertex_buffer(void* buffer);
    void* create_index_buffer(int32_t count);
    void release_index_buffer(void* buffer);
    uint16_t* lock_index_buffer(void* buffer);

    // Extension commands; the result text lives until the next command.
    const char* command(const char* name, const char* argument);

  private:
    struct Projected;  // a vertex on the target

    Surface& target() { return target_ != nullptr ? target_->surface : screen_; }
    void release(Texture* texture);
    void hold(Texture* texture);
    // Where a presented frame goes besides presented_: the window's pixels, or none.
    struct PresentTarget {
        uint8_t* window_pixels = nullptr;
        int32_t window_pitch = 0;
    };
    void flush();
    void draw_batch(const PresentTarget* present);
    bool batch_clears_whole_target() const;
    void present_band(int32_t band, const PresentTarget& present, const uint32_t* frame);
    void present_to_window();
    bool write_screenshot(const char* name, std::string& failure);
    void log(int32_t level, const char* text);
    void reset_state();
    Texture* known_texture(void* handle) const;
    void project(const Vertex& vertex, Projected& out) const;
    void add_triangle(const Projected& a, const Projected& b, const Projected& c);
    bool add_rectangle(const Projected& tl, const Projected& tr, const Projected& bl,
                       const Projected& br);
    void add_clipped_polygon(const Projected& a, const Projected& b, const Projected& c);
    bool add_convex(const Projected* v[], int32_t count);
    Prim base_prim(PrimKind kind, bool textured);
    void add_shaded(Prim& p);

    MirvoInterface* core_ = nullptr;
    CoreContext* context_ = nullptr;
    bool ready_ = false;
    const Kernels* kernels_;
    Workers workers_;

    Surface screen_;
    // The last presented frame. Presenting swaps it with the screen's pixels, which
    // then hold an older frame until the next drawing brings the screen back (or
    // clears all of it first): `screen_in_presented_` until then.
    std::vector<uint32_t> presented_;
    bool screen_in_presented_ = false;
    int32_t presented_width_ = 0, presented_height_ = 0;
    Texture* target_ = nullptr;  // null: the screen

    // Drawing state.
    float matrix_[16];
    bool affine_ = true;  // the last row is 0 0 0 1
    int32_t viewport_x_ = 0, viewport_y_ = 0;
    int32_t clip_x0_ = 0, clip_y0_ = 0, clip_x1_ = 0, clip_y1_ = 0;
    int32_t blend_ = 0, draw_mode_ = 1, address_ = 0;
    bool smooth_ = true, depth_test_ = false;
    float depth_min_ = 0.1f, depth_max_ = 1.0f;
    Texture* texture_ = nullptr;

    std::unordered_set<Texture*> textures_;
    std::unordered_set<VertexBuffer*> vertex_buffers_;
    std::unordered_set<IndexBuffer*> index_buffers_;

    Batch batch_;
    uint64_t batch_number_ = 1;
    std::vector<Projected> projected_;
    std::string command_result_;
};

}  // namespace mirvo::soft
