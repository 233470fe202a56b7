// Drives the built ri_soft.so through its own RendImp table: a core interface of the
// test's own (log capture, files in a temporary folder), an offscreen SDL window,
// a small painter that feeds DrawIndexed the way the core's batcher does, and PNG
// images with golden comparison.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "golden_image.h"
#include "mirvo/mirvo.h"

struct SDL_Window;

namespace mirvo::test {


// A vertex colour from 0..255 channels, in the renderer's B, G, R, A order.
constexpr uint32_t argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return a << 24 | r << 16 | g << 8 | b;
}

// The core side the renderer talks to: the interface table and the context.
class TestCore {
  public:
    TestCore();
    ~TestCore();
    MirvoInterface* table();
    CoreContext* context() { return &context_; }
    // Host folder that stands for "<prefix>://" names; plain names are below it too.
    const std::filesystem::path& folder() const;
    std::vector<std::string> log_lines() const;
    void fail_opening(bool fail);

  private:
    CoreContext context_{};
};

// The loaded library, initialised on an offscreen window of the given size.
class SoftRenderer {
  public:
    SoftRenderer(int32_t width, int32_t height, bool with_window = true);
    ~SoftRenderer();
    SoftRenderer(const SoftRenderer&) = delete;
    SoftRenderer& operator=(const SoftRenderer&) = delete;

    RendImp* imp() const { return imp_; }
    const RendImpOps& ops() const { return *imp_->ops; }
    TestCore& core() { return core_; }
    SDL_Window* window() const { return window_; }
    bool initialised() const { return initialised_; }

    const char* command(const char* name, const char* argument);
    // Presents and reads the frame back through the "Screenshot" command.
    Image frame();
    // What the window shows.
    Image window_pixels() const;

  private:
    TestCore core_;
    SDL_Window* window_ = nullptr;
    RendImp* imp_ = nullptr;
    bool initialised_ = false;
};

// The library's object, loaded once for the process.
RendImp* ri_soft();

// A texture made from pixels through UploadBitmap.
struct Texture {
    Bitmap bitmap{};
    std::vector<uint32_t> pixels;
};

// Feeds the renderer the way the core's batcher does: quads of four vertices
// (top-left, top-right, bottom-left, bottom-right) drawn with the quad index
// pattern, and indexed triangle lists.
class Painter {
  public:
    explicit Painter(SoftRenderer& renderer);
    ~Painter();

    void upload(Texture& texture, int32_t width, int32_t height, std::vector<uint32_t> pixels);
    void free(Texture& texture);
    void bind(const Texture* texture);
    void blend(int32_t mode);
    void draw_mode(int32_t mode);
    void clear(uint32_t rgb, uint32_t transparency = 0);

    // A quad between (x0, y0) and (x1, y1), texture coordinates from (u0, v0) to (u1, v1).
    void quad(float x0, float y0, float x1, float y1, uint32_t colour, float u0 = 0, float v0 = 0,
              float u1 = 1, float v1 = 1);
    // The four corners given: top-left, top-right, bottom-left, bottom-right.
    void quad(const Vertex corners[4]);
    // A quad of w x h centred on (cx, cy), rotated by `angle` radians.
    void rotated(float cx, float cy, float w, float h, float angle, uint32_t colour);
    void triangles(const std::vector<Vertex>& vertices, const std::vector<uint16_t>& indices);
    void line(float x0, float y0, float x1, float y1, uint32_t colour);

    void* vertex_buffer() const { return vertices_; }
    void* index_buffer() const { return quad_indices_; }

  private:
    SoftRenderer& renderer_;
    void* vertices_ = nullptr;      // 256 vertices
    void* quad_indices_ = nullptr;  // the quad pattern for 64 quads
    void* triangle_vertices_ = nullptr;
    void* triangle_indices_ = nullptr;
};

inline Vertex vertex(float x, float y, uint32_t colour, float u = 0, float v = 0) {
    return Vertex{x, y, 0.5f, colour, u, v};
}

// Compares with tests/ri_soft/golden/<name>.png. On a difference the expected, actual
// and difference images are written to the build folder and named in the failure.
// With MIRVO_UPDATE_GOLDEN set in the environment the golden file is (re)written.
inline ::testing::AssertionResult matches_golden(const Image& actual, const std::string& name) {
#ifdef RI_FIXTURE_OPENGL
    // Another renderer drawing the same scenes: within the stated tolerance.
    return matches_within_tolerance(actual, name, {RI_SOFT_GOLDEN_DIR, RI_SOFT_OUTPUT_DIR});
#else
    return matches_golden(actual, name, {RI_SOFT_GOLDEN_DIR, RI_SOFT_OUTPUT_DIR});
#endif
}

}  // namespace mirvo::test
