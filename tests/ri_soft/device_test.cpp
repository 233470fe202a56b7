// ri_soft as a device: its answers to the core, presenting into the window, the
// screenshot command, resets, and what a deferred renderer must copy or keep alive.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>

#include "soft_fixture.h"

namespace mirvo::test {
namespace {

constexpr uint32_t kRed = argb(255, 230, 30, 30);
constexpr uint32_t kBlue = argb(255, 30, 30, 230);

// Builds a plain texture's pixels: count copies of one colour; count must not be negative, since
// it is cast to size_t.
std::vector<uint32_t> solid(int32_t count, uint32_t colour) {
    return std::vector<uint32_t>(static_cast<size_t>(count), colour);
}

TEST(SoftDevice, AnswersTheCoresQuestions) {
    // ri_soft hands back the device; its ops table is what the core calls through.
    RendImp* imp = ri_soft();
    ASSERT_NE(imp, nullptr);
    const RendImpOps& ops = *imp->ops;
    // Every position the core may call is filled; the reserved ones are left null.
    const auto* slots = reinterpret_cast<void* const*>(&ops);
    // Reads the ops table as a row of pointer-sized slots, MV_RENDIMP_OP_COUNT long. The reserved
    // list must follow the table whenever a slot is added or moved.
    for (int position = 0; position < MV_RENDIMP_OP_COUNT; ++position) {
        const bool reserved = position == 0 || position == 7 || position == 18 || position == 34 ||
                              position == 35 || position == 37;
        EXPECT_EQ(slots[position] == nullptr, reserved) << "position " << position;
    }
    EXPECT_TRUE(ops.IsSupported(imp));
    EXPECT_FALSE(ops.CanUploadFromAnyThread(imp));
    // The device must report pixel order 1, a non-zero vertex colour order and a non-empty
    // description.
    EXPECT_EQ(ops.GetPixelOrder(imp), 1);
    EXPECT_NE(ops.GetVertexColorOrder(imp), 0);
    EXPECT_NE(std::strlen(ops.GetDescription(imp)), 0u);
    struct Size {
        int32_t width, height;
        bool supported;
    };
    // From here the display mode queries below have a running SDL video subsystem to ask.
    SoftRenderer renderer(16, 16);  // SDL's video is running from here on
    // Full screen goes by the display's modes: a size that only fits the desktop
    // would be stretched to the mode SDL picks.
    SDL_DisplayMode desktop{};
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
    bool small_is_a_mode = false;
    // Looks through every mode of display 0 for one exactly one pixel narrower and shorter than
    // the desktop. Only if it is listed is that size expected to be accepted.
    for (int i = 0; i < SDL_GetNumDisplayModes(0); ++i) {
        SDL_DisplayMode mode{};
        if (SDL_GetDisplayMode(0, i, &mode) == 0 && mode.w == desktop.w - 1 && mode.h == desktop.h - 1)
            small_is_a_mode = true;
    }
    // With a 1920x1080 desktop, 1919x1079 passes only when it is a listed mode. Zero width,
    // negative height, 100000 wide and 2^20 square must all be refused.
    for (const Size& size : {Size{desktop.w, desktop.h, true}, Size{desktop.w - 1, desktop.h - 1, small_is_a_mode},
                             Size{0, 480, false}, Size{640, -1, false},
                             Size{100000, 10, false}, Size{1 << 20, 1 << 20, false}})
        EXPECT_EQ(ops.IsResolutionSupported(imp, size.width, size.height) != 0, size.supported)
            << size.width << "x" << size.height;
    // An unknown command answers null, not a string.
    EXPECT_EQ(renderer.command("NoSuchCommand", "x"), nullptr);
}

TEST(SoftDevice, EndScenePresentsTheFrameInTheWindow) {
    SoftRenderer renderer(40, 30);
    Painter paint(renderer);
    paint.clear(0x336699);
    paint.quad(5, 5, 20, 25, kRed);
    // The frame is taken first, then the window's pixels are read. Only the low 24 bits are
    // compared, so the window's alpha byte does not decide the result.
    const Image frame = renderer.frame();
    const Image shown = renderer.window_pixels();
    ASSERT_EQ(shown.width, 40);
    ASSERT_EQ(shown.height, 30);
    for (size_t i = 0; i < shown.pixels.size(); ++i)
        ASSERT_EQ(shown.pixels[i] & 0xFFFFFFu, frame.pixels[i] & 0xFFFFFFu) << "pixel " << i;
    // (10,10) lies in the quad spanning 5..20 x 5..25. (30,10) is outside it and holds the clear
    // colour with full alpha.
    EXPECT_EQ(frame.at(10, 10), kRed);
    EXPECT_EQ(frame.at(30, 10), 0xFF336699u);
}

// A frame that does not clear the screen draws over the one presented before it,
// also after a frame that drew nothing, and a partial clear keeps the rest.
TEST(SoftDevice, FramesWithoutAClearDrawOverThePreviousFrame) {
    SoftRenderer renderer(40, 30);
    Painter paint(renderer);
    const uint32_t half_white = argb(128, 255, 255, 255);
    // Half-alpha white over kRed: 230 + 25*128/255 ≈ 243 and 30 + 225*128/255 ≈ 143.
    const uint32_t red_under_white = argb(255, 243, 143, 143);
    struct Check {
        int32_t x, y;
        uint32_t colour;
    };
    struct Frame {
        const char* what;
        std::function<void()> draw;
        std::vector<Check> checks;
    };
    // All frames run in order on one renderer, and each frame's checks depend on what earlier
    // frames left. Reordering them changes what is expected.
    const std::vector<Frame> frames = {
        {"a cleared frame",
         [&] {
             paint.clear(0x336699);
             paint.quad(0, 0, 10, 10, kRed);
         },
         {{5, 5, kRed}, {30, 20, 0xFF336699u}}},
        {"drawn over it", [&] { paint.quad(5, 5, 15, 15, half_white); },
         {{2, 2, kRed}, {7, 7, red_under_white}, {30, 20, 0xFF336699u}}},
        {"nothing drawn", [] {}, {{2, 2, kRed}, {7, 7, red_under_white}}},
        {"drawn over two presents later", [&] { paint.quad(20, 0, 30, 10, kBlue); },
         {{2, 2, kRed}, {7, 7, red_under_white}, {25, 5, kBlue}, {30, 20, 0xFF336699u}}},
        {"a clear of the left half",
         [&] {
             // The clear reaches only the left half (0,0,20,30), so (25,5) and (30,20) keep their
             // colours. The viewport is reset so that later drawing is not clipped.
             renderer.ops().SetViewport(renderer.imp(), 0, 0, 20, 30);
             paint.clear(0x000000);
             renderer.ops().ResetViewport(renderer.imp());
         },
         {{2, 2, 0xFF000000u}, {7, 7, 0xFF000000u}, {25, 5, kBlue}, {30, 20, 0xFF336699u}}},
    };
    for (const Frame& f : frames) {
        f.draw();
        // A frame is taken after each step, including the one that draws nothing.
        const Image frame = renderer.frame();
        const Image shown = renderer.window_pixels();
        ASSERT_EQ(frame.pixels.size(), shown.pixels.size()) << f.what;
        for (const Check& c : f.checks) {
            EXPECT_EQ(frame.at(c.x, c.y), c.colour) << f.what << " at " << c.x << "," << c.y;
            EXPECT_EQ(shown.at(c.x, c.y) & 0xFFFFFFu, c.colour & 0xFFFFFFu)
                << f.what << " in the window at " << c.x << "," << c.y;
        }
    }
}

TEST(SoftDevice, ScreenshotWritesTheLastPresentedFrameAsRgbaPng) {
    SoftRenderer renderer(33, 17);
    Painter paint(renderer);
    paint.clear(0x102030);
    paint.quad(0, 0, 10, 10, argb(128, 255, 255, 255));
    // Presents explicitly. The white clear after it belongs to a frame that is never presented
    // before the screenshot.
    renderer.ops().EndScene(renderer.imp());
    paint.clear(0xFFFFFF);  // drawn after the present: not in the screenshot
    ASSERT_STREQ(renderer.command("Screenshot", "user://shots/deep/frame.png"), "OK");

    const auto file = renderer.core().folder() / "user/shots/deep/frame.png";
    std::ifstream in(file, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
    // The 8-byte PNG signature plus the IHDR chunk (4-byte length, 4-byte type, 13 data bytes,
    // 4-byte CRC) end at byte 33, so anything shorter cannot hold the header read below.
    ASSERT_GT(bytes.size(), 33u);
    EXPECT_EQ(std::memcmp(bytes.data(), "\x89PNG\r\n\x1a\n", 8), 0);
    // Reads a big-endian 32-bit value, PNG's byte order, starting at the given offset.
    const auto be32 = [&](size_t at) {
        return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 |
               uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
    };
    // IHDR data follows the signature and the chunk's length and type. Width is at byte 16, height
    // at 20, bit depth at 24 and colour type at 25; in PNG, type 6 means RGBA.
    EXPECT_EQ(be32(16), 33u) << "width";
    EXPECT_EQ(be32(20), 17u) << "height";
    EXPECT_EQ(bytes[24], 8) << "bit depth";
    EXPECT_EQ(bytes[25], 6) << "colour type RGBA";

    const Image shot = read_png(file);
    EXPECT_EQ(shot.at(20, 5), 0xFF102030u);
    // Half white over 0x102030: 16 + 239*128/255 ≈ 136, 32 + 223*128/255 ≈ 144 and 48 +
    // 207*128/255 ≈ 152.
    EXPECT_EQ(shot.at(5, 5), argb(255, 136, 144, 152)) << "half white over the clear colour";
}

TEST(SoftDevice, AFailedScreenshotAnswersNullAndSaysWhy) {
    SoftRenderer renderer(8, 8);
    renderer.ops().EndScene(renderer.imp());
    // A null path and an empty path are both refused.
    EXPECT_EQ(renderer.command("Screenshot", nullptr), nullptr);
    EXPECT_EQ(renderer.command("Screenshot", ""), nullptr);
    // From here the core fails to open files. Only this case is checked for its log line.
    renderer.core().fail_opening(true);
    EXPECT_EQ(renderer.command("Screenshot", "user://a.png"), nullptr);
    const std::vector<std::string> lines = renderer.core().log_lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "ri_soft: Screenshot 'user://a.png' failed: the file cannot be opened"),
              lines.end());
}

TEST(SoftDevice, ResetResizesTheWindowAndKeepsTextures) {
    SoftRenderer renderer(40, 30);
    Painter paint(renderer);
    Texture texture;
    paint.upload(texture, 4, 4, solid(16, kBlue));
    // Resets to 64x48. The window must take the new size, and the texture uploaded before the
    // reset must still draw.
    ASSERT_TRUE(renderer.ops().Reset(renderer.imp(), 64, 48, 1));
    int width = 0, height = 0;
    SDL_GetWindowSize(renderer.window(), &width, &height);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 48);
    paint.bind(&texture);
    paint.quad(50, 40, 60, 46, 0xFFFFFFFF);
    const Image frame = renderer.frame();
    ASSERT_EQ(frame.width, 64);
    ASSERT_EQ(frame.height, 48);
    // (55,43) lies in the quad 50..60 x 40..46, so it shows the texture's blue under a white
    // vertex colour.
    EXPECT_EQ(frame.at(55, 43), kBlue);
    EXPECT_EQ(frame.at(5, 5), 0xFF000000u) << "the new back buffer starts black";
    // A zero width is refused.
    EXPECT_FALSE(renderer.ops().Reset(renderer.imp(), 0, 48, 1));
    paint.free(texture);
}

TEST(SoftDevice, WorksWithoutAWindowAndAfterShutdownAndInitAgain) {
    // The third argument false makes a renderer with no window; clearing and reading frames still
    // work.
    SoftRenderer renderer(20, 10, false);
    Painter paint(renderer);
    paint.clear(0x445566);
    EXPECT_EQ(renderer.frame().at(3, 3), 0xFF445566u);

    ParameterBlock parameters{};
    parameters.width = 12;
    parameters.height = 6;
    // After Shutdown there is no frame, so Screenshot answers null. Init then takes the core's
    // table, context and a 12x6 parameter block.
    renderer.ops().Shutdown(renderer.imp());
    EXPECT_EQ(renderer.command("Screenshot", "user://x.png"), nullptr) << "nothing to show";
    ASSERT_TRUE(renderer.ops().Init(renderer.imp(), renderer.core().table(),
                                    renderer.core().context(), &parameters));
    Painter again(renderer);
    again.clear(0x778899);
    const Image frame = renderer.frame();
    EXPECT_EQ(frame.width, 12);
    // (11,5) is the bottom-right pixel of the 12x6 frame, so the clear covered the whole new size.
    EXPECT_EQ(frame.at(11, 5), 0xFF778899u);
}

// Draws are recorded, not drawn, at DrawIndexed: what they read must be copied or
// kept until the frame is drawn.
TEST(SoftDevice, DrawsKeepWhatTheyReadUntilTheFrameIsDrawn) {
    SoftRenderer renderer(32, 16);
    Painter paint(renderer);
    const RendImpOps& ops = renderer.ops();
    paint.clear(0);

    // A texture freed right after its draw still shows.
    Texture texture;
    // The 2x2 blue texture is freed before the frame is drawn. Refilling its pixels with red
    // afterwards must not change the result: (4,4) stays blue.
    paint.upload(texture, 2, 2, solid(4, kBlue));
    paint.bind(&texture);
    paint.quad(0, 0, 8, 8, 0xFFFFFFFF);
    paint.free(texture);
    texture.pixels.assign(4, kRed);  // the bitmap's own pixels are not read again

    // Vertex and index buffers are reused by the next batch at once.
    paint.bind(nullptr);
    paint.quad(10, 0, 18, 8, kRed);
    // Locking after the red quad was recorded gives the buffer the next batch would fill. Locking
    // twice must give the same pointer.
    Vertex* vertices = ops.LockVertexBuffer(renderer.imp(), paint.vertex_buffer());
    EXPECT_EQ(ops.LockVertexBuffer(renderer.imp(), paint.vertex_buffer()), vertices)
        << "a second lock gives the same buffer";
    // Moving the four vertices 12 pixels right and rewriting the first index must not reach the
    // recorded quad: red stays at (14,4) and nothing appears at (26,4).
    for (int i = 0; i < 4; ++i) vertices[i].x += 12;
    uint16_t* indices = ops.LockIndexBuffer(renderer.imp(), paint.index_buffer());
    indices[0] = 3;

    const Image frame = renderer.frame();
    EXPECT_EQ(frame.at(4, 4), kBlue);
    EXPECT_EQ(frame.at(14, 4), kRed);
    EXPECT_EQ(frame.at(26, 4), 0xFF000000u);
    // Puts the first index back to the value it held before the change above.
    indices[0] = 0;
}

TEST(SoftDevice, RenderTargetsAreMadeRefreshedAndLeftSafely) {
    SoftRenderer renderer(32, 16);
    Painter paint(renderer);
    const RendImpOps& ops = renderer.ops();
    Bitmap target{};
    // Width and pixel width both start at 8, as do the heights.
    target.width = target.pixel_width = 8;
    target.height = target.pixel_height = 8;
    target.flags = MV_BITMAP_RENDER_TARGET;
    ops.CreateRenderTarget(renderer.imp(), &target);
    ASSERT_NE(target.hw.renderer_data, nullptr);
    EXPECT_EQ(target.hw.texture_width, 8);
    EXPECT_EQ(target.hw.u_right, 1.0f);
    // The device leaves loaded at 0; the core sets it.
    EXPECT_EQ(target.hw.loaded, 0) << "the core sets it";

    // Refreshed at a new size and drawn onto the screen.
    target.width = 16;
    ops.RefreshRenderTarget(renderer.imp(), &target);
    EXPECT_EQ(target.hw.texture_width, 16);
    ASSERT_TRUE(ops.SetRenderTarget(renderer.imp(), &target));
    paint.clear(0x00FF00);
    ASSERT_TRUE(ops.SetRenderTarget(renderer.imp(), nullptr));
    paint.clear(0);
    // The target's renderer_data handle is bound as texture 0 directly.
    ops.SetTexture(renderer.imp(), 0, target.hw.renderer_data);
    // The quad covers 0..16 x 0..8. In the checks below, (15,7) shows the target's green and
    // (16,7) the screen's black.
    paint.quad(0, 0, 16, 8, 0xFFFFFFFF);
    paint.bind(nullptr);

    // Freed while it is the target: drawing goes on to the screen.
    ASSERT_TRUE(ops.SetRenderTarget(renderer.imp(), &target));
    // The bitmap data is freed while the target is current. Switching back to it must then fail,
    // and the red quad lands on the screen at (21,1).
    ops.FreeBitmapData(renderer.imp(), &target.hw);
    EXPECT_FALSE(ops.SetRenderTarget(renderer.imp(), &target));
    paint.quad(20, 0, 24, 4, kRed);
    const Image frame = renderer.frame();
    EXPECT_EQ(frame.at(15, 7), 0xFF00FF00u);
    EXPECT_EQ(frame.at(16, 7), 0xFF000000u);
    EXPECT_EQ(frame.at(21, 1), kRed);
}

}  // namespace
}  // namespace mirvo::test
