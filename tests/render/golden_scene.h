// A scene drawn through the core's drawing interface on a real renderer library:
// the whole core runs in-process on the scripted host with the renderer (ri_soft.so,
// or ri_gl.so on a real window) loaded from disk, the test draws from the program's
// render callback, and the last presented frame comes back through the renderer's
// screenshot command.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core_harness.h"
#include "golden_image.h"
#include "mirvo/mirvo.h"

namespace mirvo::test::golden {

// The renderer library a scene runs on: its name in prog.xml, its file, and the
// window it draws into (an SDL_Window* made for OpenGL; null: the scripted host's
// placeholder, enough for a renderer that only presents to a window when it has one).
struct SceneRenderer {
    std::string name;
    std::filesystem::path library;
    void* window = nullptr;
};

// A bitmap record made by hand, with its name and pixels, put on the running
// renderer's device and taken off it again.
class SceneBitmap {
  public:
    // Pixels 0xAARRGGBB, rows from the top; empty for a render target.
    SceneBitmap(std::string name, int32_t width, int32_t height, std::vector<uint32_t> pixels,
                bool render_target);
    SceneBitmap(const SceneBitmap&) = delete;
    SceneBitmap& operator=(const SceneBitmap&) = delete;

    Bitmap* get() { return &bitmap_; }
    // Through the bound renderer's table, as the bitmap manager does; false on failure.
    bool upload();
    void release();

  private:
    std::string name_;
    std::vector<uint32_t> pixels_;
    Bitmap bitmap_{};
};

class SceneRun {
  public:
    // A program of width x height on a window of the same size.
    SceneRun(int32_t width, int32_t height, SceneRenderer renderer);

    // Bitmaps are uploaded when the program starts and freed when it ends.
    Bitmap* add_bitmap(const std::string& name, int32_t width, int32_t height,
                       std::vector<uint32_t> pixels);
    Bitmap* add_render_target(const std::string& name, int32_t width, int32_t height);

    // Runs `frames` frames, calling `draw` from each render with the interface table
    // and the frame number from 0; returns the last presented frame (empty when the
    // run failed, with the reason added as a test failure). The scene runs twice, in
    // developer mode and without it, and must draw the same picture both ways.
    using Draw = std::function<void(MirvoInterface& mv, int frame)>;
    Image run(const Draw& draw, int frames = 2);

    // Runs a built program library in place of the test's own with the command line
    // given, and returns the PNG the program wrote to `shot` ("user://...").
    Image run_program(const std::filesystem::path& library, const std::string& command_line,
                      const std::string& shot);

    CoreHarness harness;

  private:
    void prepare_harness(CoreHarness& target, bool developer_mode);
    void prepare_game_folder(CoreHarness& target);
    void expect_clean_run(CoreHarness& target, int exit_code);
    Image run_once(CoreHarness& target, const Draw& draw, int frames);
    std::vector<std::unique_ptr<SceneBitmap>> bitmaps_;
    int32_t width_, height_;
    SceneRenderer renderer_;
};

// Pixel helpers for building test bitmaps.
constexpr uint32_t argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return a << 24 | r << 16 | g << 8 | b;
}

}  // namespace mirvo::test::golden
