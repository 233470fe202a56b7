// The OpenGL renderer: the context on the host's window, textures and render targets
// as framebuffer objects, the screen drawn into a framebuffer of its own and copied
// to the window at the end of each scene, draws gathered into batches, and the
// shaders. Called on the main thread, except LoadShader (any thread).
#pragma once

#include <epoxy/gl.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "mirvo/mirvo.h"

struct SDL_Window;

namespace mirvo::gl {

// A texture; a render target also has a framebuffer, and a depth buffer once a draw
// on it tests depth. The screen is one of these too.
struct Texture {
    GLuint id = 0;
    int32_t width = 0, height = 0;
    bool render_target = false;
    GLuint framebuffer = 0;
    GLuint depth = 0;
};

// A vertex or index buffer of the core's: memory of ours that the core writes and
// DrawIndexed copies from into the open batch.
struct Buffer {
    GLenum kind = GL_ARRAY_BUFFER;
    std::vector<uint8_t> memory;
};

// A square sprite drawn as one point: its centre on the target (before the viewport's
// origin is added), depth as the transform gives it, its side in pixels, its colour,
// and the texture coordinates at its top-left corner and their change across its
// whole width and down its whole height.
struct PointSprite {
    float x, y, z, size;
    uint32_t colour;
    float u, v, across_u, across_v, down_u, down_v;
};

// A compiled program and the places of the uniforms the renderer sets.
struct Program {
    GLuint id = 0;
    GLint transform = -1, target = -1, depth = -1;
    GLint texture0 = -1, texture1 = -1, texture_size = -1, params = -1;
    GLint textured = -1, draw_mode = -1, address = -1, smooth = -1, axis = -1, has_normals = -1;
};

// A shader record's renderer side: its sources and the program made from them for
// the current context.
struct ShaderProgram {
    std::string name;
    bool builtin = false;  // the directional light
    bool usable = false;   // sources read (or built in)
    std::string vertex, fragment;
    Program program;
    uint64_t context = 0;  // the context the program belongs to
    bool failed = false;   // did not compile for that context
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
    void end_scene();
    void clear(uint32_t colour, uint32_t transparency);
    void set_transform(const Matrix* matrix);
    bool set_viewport(int32_t x, int32_t y, int32_t width, int32_t height);
    void reset_viewport();
    void set_blend_mode(int32_t mode);
    void set_draw_mode(int32_t mode);
    void set_depth_range(float min_depth, float max_depth);
    void set_depth_test(bool on);
    void set_smooth(bool on);
    void set_address(int32_t mode);
    void set_texture(int32_t stage, void* texture);
    void draw_line(const Vertex* from, const Vertex* to);
    void draw_indexed(void* vertex_buffer, int32_t vertex_count, void* index_buffer,
                      int32_t triangle_count);

    // Buffers.
    void* create_buffer(GLenum kind, int32_t count, size_t element);
    void release_buffer(void* buffer);
    void* lock_buffer(void* buffer);
    void unlock_buffer(void* buffer);

    // Shaders.
    void load_shader(Shader* shader);
    void set_shader(Shader* shader);
    void set_shader_parameter(uint32_t index, uint32_t component, uint32_t bits);
    void draw_shaded(Bitmap* bitmap, const Vertex* corners);

    // Extension commands; the result text lives until the next command.
    const char* command(const char* name, const char* argument);

    void log(int32_t level, const std::string& text) const;

  private:
    Texture* target() { return target_ != nullptr ? target_ : &screen_; }
    Texture* known_texture(void* handle) const;
    bool make_texture(Texture& texture, int32_t width, int32_t height, const void* pixels,
                      bool render_target, bool opaque = false);
    void give_depth(Texture& texture);
    void destroy_texture(Texture& texture);
    void bind_target();
    // Before the first change to the screen after a frame was shown: the shown
    // frame's pixels onto the screen, unless the change overwrites all of them.
    void take_screen(bool overwritten);
    void apply_scissor();
    void use_program(const Program& program, const Texture* texture, bool textured);
    // The open batch to the driver as one draw call (nothing when it is empty). Every
    // change of the state a draw depends on calls this first.
    void flush();
    // Into the stream vertex buffer, laid out for the programs.
    void upload_vertices(const Vertex* vertices, size_t count);
    enum class Sampling { kNearest, kBilinear, kMixed };
    // The quads of a draw (triangle pairs as the core writes them) as point sprites,
    // when every one is an axis-aligned square the driver draws exactly as two
    // triangles: false otherwise.
    bool as_point_sprites(const Vertex* vertices, int32_t vertex_count, const uint16_t* indices,
                          int32_t triangle_count, std::vector<PointSprite>& out) const;
    void flush_point_sprites();
    Sampling sampling_of(const Vertex* vertices, int32_t vertex_count, const uint16_t* indices,
                         int32_t triangle_count, const Texture& texture) const;
    bool write_screenshot(const char* name, std::string& failure);
    bool compile_shader(ShaderProgram& shader);
    void release_programs();
    bool make_programs();
    void reset_state();

    MirvoInterface* core_ = nullptr;
    CoreContext* context_ = nullptr;
    SDL_Window* window_ = nullptr;
    void* gl_context_ = nullptr;
    uint64_t context_number_ = 0;  // counts contexts made, so programs know theirs
    bool ready_ = false;
    bool robust_ = false;  // the driver reports device resets
    GLint max_texture_ = 0;
    std::string gl_description_;

    Texture screen_;
    Texture presented_;           // the last presented frame, for screenshots
    bool carry_pending_ = false;  // the screen is still to take presented_'s pixels
    Texture* target_ = nullptr;  // null: the screen
    GLuint vertex_array_ = 0;
    GLuint linear_sampler_ = 0;
    Program standard_;                                 // every ordinary draw
    Program dot3_;                                     // the built-in directional light
    Program plain_textured_, plain_colour_;            // draws the driver's samplers can do alone
    Program point_sprite_;                             // plain_textured_ for square sprites
    float largest_point_ = 1.0f;                       // the driver's largest point side
    GLuint samplers_[2][3] = {};                       // [bilinear][addressing]
    GLuint stream_vertices_ = 0, stream_indices_ = 0;  // given new contents at each draw

    // The open batch: triangles drawn with the same state, indices into its vertices.
    std::vector<Vertex> batch_vertices_;
    std::vector<uint16_t> batch_indices_;
    std::vector<PointSprite> batch_points_;  // or these, drawn with point_sprite_
    std::vector<PointSprite> draw_points_;   // one draw's quads as points
    const Program* batch_program_ = nullptr;
    GLuint batch_sampler_ = 0;  // 0: the program samples by itself

    // Drawing state.
    float matrix_[16];
    int32_t viewport_x_ = 0, viewport_y_ = 0;
    int32_t clip_x0_ = 0, clip_y0_ = 0, clip_x1_ = 0, clip_y1_ = 0;
    int32_t blend_ = -1, draw_mode_ = 1, address_ = 0;
    bool smooth_ = true, depth_test_ = false;
    float depth_min_ = 0.1f, depth_max_ = 1.0f;
    Texture* texture_ = nullptr;
    Texture* texture1_ = nullptr;
    ShaderProgram* shader_ = nullptr;
    float params_[8][4];

    std::unordered_set<Texture*> textures_;
    std::unordered_set<Buffer*> buffers_;
    mutable std::mutex shaders_mutex_;  // LoadShader may come from any thread
    std::vector<std::unique_ptr<ShaderProgram>> shaders_;

    int64_t draws_ = 0, frames_ = 0;  // since the last "GL_Statistics"
    std::string command_result_;
};

}  // namespace mirvo::gl
