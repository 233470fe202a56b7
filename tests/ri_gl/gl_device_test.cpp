// ri_gl's device: its answers, a render target drawn on the screen, a reset to
// another size that keeps textures and targets, buffers written again right after a
// draw, triangles naming vertices past the count, depth on targets chosen while the
// test is on, the screen's pixels kept from frame to frame, screenshots taken during
// a frame, and start-up without OpenGL.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "soft_fixture.h"

namespace mirvo::test {
namespace {

// Every texel gets its own colour from its position: red 20 + 20x and green 10 + 25y. A shifted,
// flipped or stretched copy therefore fails the comparison, and for 6 by 5 no channel goes past
// 255.
std::vector<uint32_t> numbered(int32_t width, int32_t height) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            pixels[static_cast<size_t>(y) * width + x] = argb(255, 20 + x * 20, 10 + y * 25, 99);
    return pixels;
}

bool logged_containing(TestCore& core, const std::string& text) {
    for (const std::string& line : core.log_lines())
        if (line.find(text) != std::string::npos) return true;
    return false;
}

// The ASSERT inside this void helper leaves the helper at the first wrong texel, so only one
// failure is reported and the calling test carries on.
void expect_drawn_at(const Image& image, int32_t left, int32_t top,
                     const std::vector<uint32_t>& pixels, int32_t width, int32_t height) {
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            ASSERT_EQ(image.at(left + x, top + y), pixels[static_cast<size_t>(y) * width + x])
                << "texel " << x << "," << y;
}

TEST(GlDevice, AnswersItsOrdersAndUploadsOnlyOnTheMainThread) {
    SoftRenderer renderer(16, 16);
    ASSERT_TRUE(renderer.initialised());
    EXPECT_EQ(renderer.ops().GetPixelOrder(renderer.imp()), 1);
    EXPECT_EQ(renderer.ops().GetVertexColorOrder(renderer.imp()), 1);
    // 0 here means bitmaps may only be uploaded from the main thread.
    EXPECT_EQ(renderer.ops().CanUploadFromAnyThread(renderer.imp()), 0);
    EXPECT_NE(std::string(renderer.ops().GetDescription(renderer.imp())).find("OpenGL"),
              std::string::npos);
}

TEST(GlDevice, ARenderTargetIsDrawnOnTheScreen) {
    SoftRenderer renderer(32, 24);
    Painter paint(renderer);
    Texture target;
    target.bitmap.width = target.bitmap.pixel_width = 8;
    target.bitmap.height = target.bitmap.pixel_height = 6;
    renderer.ops().CreateRenderTarget(renderer.imp(), &target.bitmap);
    ASSERT_NE(target.bitmap.hw.renderer_data, nullptr);
    ASSERT_TRUE(renderer.ops().SetRenderTarget(renderer.imp(), &target.bitmap));
    paint.clear(0x0000FF, 0);                        // opaque blue
    paint.quad(2, 1, 5, 4, argb(255, 255, 255, 0));  // a yellow square at 2..5 x 1..4
    ASSERT_TRUE(renderer.ops().SetRenderTarget(renderer.imp(), nullptr));
    paint.clear(0x000000);
    paint.bind(&target);
    // The quad maps the 8 by 6 target one to one onto 10..18 x 7..13, so screen point x, y shows
    // target texel x - 10, y - 7.
    paint.quad(10, 7, 18, 13, argb(255, 255, 255, 255));
    paint.bind(nullptr);
    const Image image = renderer.frame();
    ASSERT_EQ(image.width, 32);
    EXPECT_EQ(image.at(10, 7), 0xFF0000FFu) << "the target's top-left corner stays at the top";
    // Screen 12,8 is target 2,1 and 14,10 is target 4,3, both inside the yellow square. 15,10 is
    // target 5,3, just past its right edge, so the square covers columns 2 to 4.
    EXPECT_EQ(image.at(12, 8), 0xFFFFFF00u);
    EXPECT_EQ(image.at(14, 10), 0xFFFFFF00u);
    EXPECT_EQ(image.at(15, 10), 0xFF0000FFu);
    EXPECT_EQ(image.at(9, 7), 0xFF000000u);
    EXPECT_EQ(image.at(18, 7), 0xFF000000u);
    paint.free(target);
}

TEST(GlDevice, ResetToAnotherSizeKeepsTexturesAndTargets) {
    SoftRenderer renderer(32, 24);
    Painter paint(renderer);
    Texture picture;
    const std::vector<uint32_t> pixels = numbered(6, 5);
    paint.upload(picture, 6, 5, pixels);
    Texture target;
    target.bitmap.width = target.bitmap.pixel_width = 4;
    target.bitmap.height = target.bitmap.pixel_height = 4;
    renderer.ops().CreateRenderTarget(renderer.imp(), &target.bitmap);
    ASSERT_TRUE(renderer.ops().SetRenderTarget(renderer.imp(), &target.bitmap));
    paint.clear(0x11AA33, 0);
    ASSERT_TRUE(renderer.ops().SetRenderTarget(renderer.imp(), nullptr));

    // Resizes to 48 by 40. The drawing after it checks that both the uploaded texture and the
    // target's cleared contents survived.
    ASSERT_TRUE(renderer.ops().Reset(renderer.imp(), 48, 40, 1));
    paint.clear(0x000000);
    paint.bind(&picture);
    paint.quad(30, 20, 36, 25, argb(255, 255, 255, 255));
    paint.bind(&target);
    paint.quad(2, 2, 6, 6, argb(255, 255, 255, 255));
    paint.bind(nullptr);
    const Image image = renderer.frame();
    ASSERT_EQ(image.width, 48);
    ASSERT_EQ(image.height, 40);
    expect_drawn_at(image, 30, 20, pixels, 6, 5);
    EXPECT_EQ(image.at(3, 3), 0xFF11AA33u) << "the target kept its pixels";
    // The bottom-right pixel of the new size holds the black clear, so the whole 48 by 40 screen
    // is drawn on.
    EXPECT_EQ(image.at(47, 39), 0xFF000000u);
    paint.free(picture);
    paint.free(target);
}

// Depth on a render target chosen while the test is already on, and on the screen
// after it: a far square drawn after a near one stays hidden behind it on both.
TEST(GlDevice, DepthIsTestedOnTargetsChosenWhileTheTestIsOn) {
    SoftRenderer renderer(32, 24);
    Painter paint(renderer);
    auto square = [&](float x, float y, float z, uint32_t colour) {
        Vertex corners[4] = {vertex(x, y, colour), vertex(x + 6, y, colour),
                             vertex(x, y + 6, colour), vertex(x + 6, y + 6, colour)};
        for (Vertex& v : corners) v.z = z;
        paint.quad(corners);
    };
    Texture target;
    target.bitmap.width = target.bitmap.pixel_width = 8;
    target.bitmap.height = target.bitmap.pixel_height = 8;
    renderer.ops().CreateRenderTarget(renderer.imp(), &target.bitmap);
    paint.clear(0x000000);
    // Turned on here, before the target is chosen, and turned off again only after the screen
    // squares, before the target is drawn.
    renderer.ops().SetRenderState10(renderer.imp(), 1);
    ASSERT_TRUE(renderer.ops().SetRenderTarget(renderer.imp(), &target.bitmap));
    paint.clear(0x0000FF, 0);
    square(0, 0, 0.3f, argb(255, 255, 0, 0));
    square(1, 1, 0.8f, argb(255, 0, 255, 0));  // behind the red one
    ASSERT_TRUE(renderer.ops().SetRenderTarget(renderer.imp(), nullptr));
    square(20, 10, 0.3f, argb(255, 255, 0, 0));
    square(21, 11, 0.8f, argb(255, 0, 255, 0));
    renderer.ops().SetRenderState10(renderer.imp(), 0);
    paint.bind(&target);
    paint.quad(2, 2, 10, 10, argb(255, 255, 255, 255));
    paint.bind(nullptr);
    const Image image = renderer.frame();
    // Screen 5,5 is target 3,3, inside both squares. Screen 8,8 is target 6,6, past the red
    // square's edge at 6 but inside the green one.
    EXPECT_EQ(image.at(5, 5), 0xFFFF0000u) << "the target's far square is hidden";
    EXPECT_EQ(image.at(8, 8), 0xFF00FF00u) << "and shows past the near one";
    EXPECT_EQ(image.at(23, 13), 0xFFFF0000u) << "the screen's far square is hidden";
    EXPECT_EQ(image.at(26, 16), 0xFF00FF00u);
    paint.free(target);
}

// The screen keeps its pixels from frame to frame: a frame that draws without a
// clear, or clears only a part, or draws nothing, starts from the one before.
TEST(GlDevice, EachFrameStartsFromTheLastOnesPixels) {
    SoftRenderer renderer(32, 24);
    Painter paint(renderer);
    const uint32_t red = 0xFFFF0000u, blue = 0xFF0000FFu, green = 0xFF00FF00u;
    paint.clear(0xFF0000);
    paint.quad(2, 2, 8, 8, blue);
    const Image first = renderer.frame();
    ASSERT_EQ(first.width, 32);
    EXPECT_EQ(first.at(4, 4), blue);

    paint.quad(12, 2, 18, 8, green);
    const Image second = renderer.frame();
    EXPECT_EQ(second.at(4, 4), blue) << "drawn over the last frame";
    EXPECT_EQ(second.at(14, 4), green);
    EXPECT_EQ(second.at(30, 20), red);

    // Nothing is drawn between these frames, so the whole image must equal the one before.
    const Image third = renderer.frame();
    EXPECT_TRUE(third == second) << "a frame that draws nothing shows the last one";

    // A clear inside a 10 by 10 viewport only blanks 0..9 x 0..9. The viewport is reset before the
    // frame ends.
    ASSERT_TRUE(renderer.ops().SetViewport(renderer.imp(), 0, 0, 10, 10));
    paint.clear(0x000000);
    renderer.ops().ResetViewport(renderer.imp());
    const Image fourth = renderer.frame();
    EXPECT_EQ(fourth.at(4, 4), 0xFF000000u);
    EXPECT_EQ(fourth.at(14, 4), green) << "outside a partial clear the last frame stays";
    EXPECT_EQ(fourth.at(30, 20), red);

    paint.clear(0x00FF00);
    const Image fifth = renderer.frame();
    EXPECT_EQ(fifth.at(4, 4), green);
    EXPECT_EQ(fifth.at(30, 20), green);
}

// A screenshot taken halfway through a frame is the frame shown last.
TEST(GlDevice, AScreenshotDuringAFrameIsTheLastPresentedFrame) {
    SoftRenderer renderer(32, 24);
    Painter paint(renderer);
    paint.clear(0x204060);
    paint.quad(2, 2, 8, 8, 0xFFFFFF00u);
    const Image shown = renderer.frame();
    paint.clear(0xFFFFFF);
    paint.quad(10, 10, 20, 20, 0xFF0000FFu);
    // The white clear and the blue square are drawn but not yet presented, so the screenshot must
    // match the frame shown before them.
    const char* result = renderer.command("Screenshot", "user://frames/during.png");
    ASSERT_NE(result, nullptr);
    const Image during = read_png(renderer.core().folder() / "user/frames/during.png");
    EXPECT_TRUE(during == shown);
    // The interrupted frame then finishes normally and presents what it drew.
    const Image next = renderer.frame();
    EXPECT_EQ(next.at(15, 15), 0xFF0000FFu);
    EXPECT_EQ(next.at(4, 4), 0xFFFFFFFFu);
}

// The core rebuilds the window when a reset fails; a reset on another window is
// refused, and the renderer started again on it draws.
TEST(GlDevice, ANewWindowIsRefusedByResetAndTakenByANewStart) {
    SoftRenderer renderer(16, 16);
    ASSERT_TRUE(renderer.initialised());
    SDL_Window* second =
        SDL_CreateWindow("second", 0, 0, 24, 20, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
    ASSERT_NE(second, nullptr) << SDL_GetError();
    // With the context pointing at another window, Reset must fail. The renderer is then shut down
    // and initialised again on that window.
    renderer.core().context()->host_window = second;
    EXPECT_EQ(renderer.ops().Reset(renderer.imp(), 24, 20, 1), 0);
    renderer.ops().Shutdown(renderer.imp());
    ParameterBlock parameters{};
    parameters.width = 24;
    parameters.height = 20;
    parameters.windowed = 1;
    ASSERT_NE(renderer.ops().Init(renderer.imp(), renderer.core().table(),
                                  renderer.core().context(), &parameters),
              0);
    {
        Painter paint(renderer);
        paint.clear(0x3366CC);
        const Image image = renderer.frame();
        ASSERT_EQ(image.width, 24);
        EXPECT_EQ(image.at(23, 19), 0xFF3366CCu);
    }
    renderer.ops().Shutdown(renderer.imp());
    // The original window is put back before the second one is destroyed, so the context never
    // names a destroyed window.
    renderer.core().context()->host_window = renderer.window();
    SDL_DestroyWindow(second);
}

TEST(GlDevice, ABufferWrittenAgainRightAfterADrawDrawsBothPictures) {
    SoftRenderer renderer(40, 8);
    Painter paint(renderer);
    paint.clear(0x000000);
    // Each quad rewrites the same vertex buffer straight after the previous draw. Column i, from
    // 4i to 4i + 3, has its own red of 25i, so a column showing another column's red would show a
    // draw that used the rewritten data.
    for (int i = 0; i < 10; ++i)  // the same vertex buffer each time
        paint.quad(static_cast<float>(4 * i), 0, static_cast<float>(4 * i + 3), 8,
                   argb(255, 25 * static_cast<uint32_t>(i), 200, 100));
    const Image image = renderer.frame();
    // x = 4i + 1 lies inside column i, away from its edges.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(image.at(4 * i + 1, 4), argb(255, 25 * i, 200, 100)) << i;
}

TEST(GlDevice, TrianglesNamingVerticesPastTheCountAreSkipped) {
    SoftRenderer renderer(16, 8);
    Painter paint(renderer);
    paint.clear(0x000000);
    const uint32_t white = argb(255, 255, 255, 255);
    // Four vertices are given, but the count says three: the second triangle names
    // vertex 3 and is left out; a third triangle names vertex 9 of nothing.
    std::vector<Vertex> vertices = {vertex(0, 0, white), vertex(8, 0, white), vertex(0, 8, white),
                                    vertex(16, 8, white)};
    const RendImpOps& ops = renderer.ops();
    Vertex* v = ops.LockVertexBuffer(renderer.imp(), paint.vertex_buffer());
    std::memcpy(v, vertices.data(), vertices.size() * sizeof(Vertex));
    ops.UnlockVertexBuffer(renderer.imp(), paint.vertex_buffer());
    // With all four vertices given, point 12,6 lies in triangle 1, 3, 2, while the triangle naming
    // vertex 9 names a vertex that does not exist.
    paint.triangles(vertices, {0, 1, 2, 1, 3, 2, 0, 9, 2});
    const Image all = renderer.frame();
    EXPECT_EQ(all.at(12, 6), white) << "all four given: both triangles";
    paint.clear(0x000000);
    const std::vector<uint16_t> indices = {0, 1, 2, 1, 3, 2, 0, 9, 2};
    void* index_buffer = ops.CreateIndexBuffer(renderer.imp(), 9);
    // 18 bytes are the nine 16-bit indices, three triangles.
    std::memcpy(ops.LockIndexBuffer(renderer.imp(), index_buffer), indices.data(), 18);
    ops.UnlockIndexBuffer(renderer.imp(), index_buffer);
    // A vertex count of 3 puts vertex 3 out of range, so only the triangle 0, 1, 2 can be drawn.
    ops.DrawIndexed(renderer.imp(), paint.vertex_buffer(), 3, index_buffer, 3);
    const Image three = renderer.frame();
    EXPECT_EQ(three.at(1, 1), white) << "the first triangle";
    EXPECT_EQ(three.at(12, 6), 0xFF000000u) << "the one naming vertex 3";
    ops.ReleaseIndexBuffer(renderer.imp(), index_buffer);
}

// --- start-up without OpenGL, and bad input --------------------------------------------

struct NoWindowCase {
    const char* what;
    Uint32 window_flags;  // 0 with no OpenGL flag; ~0u for no window at all
    const char* logged;
};

TEST(GlBadInput, InitFailsCleanlyWithoutAnOpenGLWindowAndEverythingElseDoesNothing) {
    const NoWindowCase cases[] = {
        {"a window made without OpenGL", SDL_WINDOW_HIDDEN, "the window was not made for OpenGL"},
        {"no window", ~0u, "there is no window to draw in"},
    };
    for (const NoWindowCase& c : cases) {
        TestCore core;
        RendImp* imp = ri_soft();
        ASSERT_NE(imp, nullptr);
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        SDL_Window* window = c.window_flags == ~0u
                                 ? nullptr
                                 : SDL_CreateWindow("plain", 0, 0, 16, 16, c.window_flags);
        core.context()->host_window = window;
        imp->ops->SetCoreInterface(imp, core.table());
        ParameterBlock parameters{};
        parameters.width = 16;
        parameters.height = 16;
        parameters.windowed = 1;
        // Init must fail and log a reason naming what was missing.
        EXPECT_EQ(imp->ops->Init(imp, core.table(), core.context(), &parameters), 0) << c.what;
        EXPECT_TRUE(logged_containing(core, c.logged)) << c.what;
        // Nothing else may crash or pretend to work.
        std::vector<uint32_t> pixels(4, 0xFFFFFFFFu);
        Bitmap bitmap{};
        bitmap.width = bitmap.pixel_width = bitmap.height = bitmap.pixel_height = 2;
        bitmap.pixels = pixels.data();
        // Every call below is still made after the failed Init. Those that answer must give 0 or
        // null, and the rest must return without drawing.
        EXPECT_EQ(imp->ops->UploadBitmap(imp, &bitmap), 0);
        EXPECT_EQ(imp->ops->CreateVertexBuffer(imp, 4), nullptr);
        EXPECT_EQ(imp->ops->SetRenderTarget(imp, nullptr), 0);
        EXPECT_EQ(imp->ops->Reset(imp, 32, 32, 1), 0);
        imp->ops->Clear(imp, 0, 0, 0);
        imp->ops->DrawIndexed(imp, nullptr, 4, nullptr, 2);
        imp->ops->EndScene(imp);
        EXPECT_EQ(imp->ops->ExtensionCommand(imp, "Screenshot", "user://shot.png"), 0);
        imp->ops->Shutdown(imp);
        // The window is destroyed only in the case that made one.
        if (window != nullptr) SDL_DestroyWindow(window);
    }
}

TEST(GlBadInput, ATextureLargerThanTheDriversLimitIsRefusedWithAMessage) {
    SoftRenderer renderer(16, 16);
    // One row of 65536 texels. The upload must be refused, leave renderer_data null and log the
    // name and size.
    std::vector<uint32_t> pixels(65536, 0xFF808080u);
    Bitmap wide{};
    wide.name = const_cast<char*>("wide");
    wide.width = wide.pixel_width = 65536;
    wide.height = wide.pixel_height = 1;
    wide.pixels = pixels.data();
    EXPECT_EQ(renderer.ops().UploadBitmap(renderer.imp(), &wide), 0);
    EXPECT_EQ(wide.hw.renderer_data, nullptr);
    EXPECT_TRUE(logged_containing(renderer.core(),
                                  "ri_gl: bitmap 'wide' of 65536x1 is larger than "
                                  "the driver's texture limit"));
    // A render target of the same width is refused as well, and so is a screen resolution 65536
    // wide.
    Bitmap target{};
    target.width = 65536;
    target.height = 4;
    renderer.ops().CreateRenderTarget(renderer.imp(), &target);
    EXPECT_EQ(target.hw.renderer_data, nullptr);
    EXPECT_EQ(renderer.ops().IsResolutionSupported(renderer.imp(), 65536, 600), 0);
    // The renderer goes on drawing.
    Painter paint(renderer);
    paint.clear(0x102030);
    EXPECT_EQ(renderer.frame().at(3, 3), 0xFF102030u);
}

}  // namespace
}  // namespace mirvo::test
