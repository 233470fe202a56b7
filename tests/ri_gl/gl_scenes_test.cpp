// The drawing front end's golden scenes on the OpenGL renderer: the whole core on
// the scripted host with ri_gl.so drawing into an offscreen OpenGL window, each
// frame compared with the software renderer's golden image in tests/render/golden/.
//
// The tolerance: each channel within 3 levels, because the two blend, modulate and
// filter with different 8-bit rounding (ri_soft truncates its products, the GL
// driver rounds them, and its bilinear weights are its own); and at most 1% of the
// pixels may instead take the colour of a neighbour of the same place in the
// other picture, because an edge or a line end that runs exactly through pixel
// centres may cover its pixel one over. Anything else fails, and the expected,
// actual and difference images are written to the build folder.
#include <SDL.h>
#include <gtest/gtest.h>

#include "golden_scene_list.h"

namespace mirvo::test::golden {
namespace {

const Tolerance kTolerance{3, 10};

class GlGoldenScenes : public ::testing::TestWithParam<GoldenScene> {
  protected:
    // One window for every scene; each run makes its own context on it.
    static void SetUpTestSuite() {
        window_ = SDL_CreateWindow("scenes", 0, 0, 320, 240, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
    }
    static void TearDownTestSuite() {
        if (window_ != nullptr) SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
    static SDL_Window* window_;
};

SDL_Window* GlGoldenScenes::window_ = nullptr;

TEST_P(GlGoldenScenes, DrawTheSoftwareRenderersPicture) {
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    const GoldenScene& scene = GetParam();
    const Image image = scene.draw({"ri_gl", RI_GL_LIBRARY, window_});
    if (scene.golden != nullptr) {
        EXPECT_TRUE(matches_within_tolerance(
            image, scene.golden, {MIRVO_GOLDEN_DIR, MIRVO_GOLDEN_OUTPUT_DIR}, kTolerance));
    }
}

INSTANTIATE_TEST_SUITE_P(Gl, GlGoldenScenes, ::testing::ValuesIn(golden_scenes()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mirvo::test::golden
