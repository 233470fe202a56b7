// Small scenes drawn through ri_soft's own table and compared pixel for pixel with
// the PNGs in golden/; every kernel version and thread count must draw the same
// bytes; and the properties the pictures show are checked directly as well.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "soft_fixture.h"

namespace mirvo::test {
namespace {

constexpr float kPi = 3.14159265f;

// Alternates square cells: a where the cell column plus cell row is odd, b otherwise. For example,
// checker(4,1,a,b) gives b at (0,0) and a at (1,0).
std::vector<uint32_t> checker(int32_t size, int32_t cell, uint32_t a, uint32_t b) {
    std::vector<uint32_t> pixels(static_cast<size_t>(size) * size);
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x)
            pixels[static_cast<size_t>(y) * size + x] = ((x / cell + y / cell) % 2) ? a : b;
    return pixels;
}

// Every pixel different: red and green count the position, alpha fades to the right.
std::vector<uint32_t> distinct(int32_t width, int32_t height, bool with_alpha) {
    // Alpha falls from 255 by 200/width per column: at width 16, x=15 gives 255-187=68. Red is
    // 40+13x (at most 235 for width 16) and green 30+14y (at most 240 for height 16).
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            pixels[static_cast<size_t>(y) * width + x] =
                argb(with_alpha ? 255 - x * 200 / width : 255, 40 + x * 13, 30 + y * 14,
                     (x * 7 + y * 11) % 256);
    return pixels;
}

// Fills the top and bottom halves with blend 3, then goes back to blend 0 for the scene's own
// drawing.
void background(Painter& paint, float width, float height) {
    paint.blend(3);
    paint.quad(0, 0, width, height / 2, argb(255, 30, 40, 60));
    paint.quad(0, height / 2, width, height, argb(255, 200, 190, 170));
    paint.blend(0);
}

// name is both the golden image's name and the label in failure messages; width and height size
// the renderer.
struct Scene {
    const char* name;
    int32_t width, height;
    std::function<void(SoftRenderer&, Painter&)> draw;
};

// Fans and meshes of triangles sharing edges, both windings, drawn additively:
// a pixel drawn twice would be twice as bright, one missed would stay black.
constexpr uint32_t kFanColour = argb(255, 60, 60, 60);
// The centre and radius are off whole pixels, so rim edges cross pixels at odd positions.
constexpr float kFanX = 31.3f, kFanY = 30.7f, kFanRadius = 28.0f;

void fill_rule(SoftRenderer&, Painter& paint) {
    paint.clear(0);
    paint.blend(1);
    // Vertex 0 is the centre; vertices 1..12 lie on the rim in 30° steps, offset by 0.1 rad.
    std::vector<Vertex> fan = {vertex(kFanX, kFanY, kFanColour)};
    std::vector<uint16_t> indices;
    for (int i = 0; i < 12; ++i) {
        const float angle = 2 * kPi * static_cast<float>(i) / 12 + 0.1f;
        fan.push_back(vertex(kFanX + kFanRadius * std::cos(angle),
                             kFanY + kFanRadius * std::sin(angle), kFanColour));
    }
    // Triangle i joins rim vertex i+1 to the next one, and the last wraps back to 1. Even
    // triangles use one winding and odd ones the other.
    for (uint16_t i = 0; i < 12; ++i) {
        const uint16_t a = static_cast<uint16_t>(1 + i),
                       b = static_cast<uint16_t>(1 + (i + 1) % 12);
        if (i % 2 == 0)
            indices.insert(indices.end(), {0, a, b});
        else
            indices.insert(indices.end(), {0, b, a});
    }
    paint.triangles(fan, indices);

    // A slightly rotated 5 x 5 mesh with alternating diagonals, right of the fan.
    std::vector<Vertex> mesh;
    indices.clear();
    // The grid is rotated by 0.3 rad; its 6x6 vertices are spaced 5.3 apart.
    const float c = std::cos(0.3f), s = std::sin(0.3f);
    for (int y = 0; y <= 5; ++y)
        for (int x = 0; x <= 5; ++x) {
            const float px = static_cast<float>(x) * 5.3f, py = static_cast<float>(y) * 5.3f;
            mesh.push_back(vertex(70.2f + px * c - py * s, 12.6f + px * s + py * c, kFanColour));
        }
    for (uint16_t y = 0; y < 5; ++y)
        for (uint16_t x = 0; x < 5; ++x) {
            // Vertices are stored row-major, six per row: y=1, x=2 gives tl 8, tr 9, bl 14, br 15.
            // The cell's diagonal alternates with the parity of x+y.
            const uint16_t tl = static_cast<uint16_t>(y * 6 + x),
                           tr = static_cast<uint16_t>(tl + 1);
            const uint16_t bl = static_cast<uint16_t>(tl + 6), br = static_cast<uint16_t>(bl + 1);
            if ((x + y) % 2 == 0)
                indices.insert(indices.end(), {tl, tr, br, tl, br, bl});
            else
                indices.insert(indices.end(), {tl, tr, bl, tr, bl, br});
        }
    paint.triangles(mesh, indices);
}

void windings(SoftRenderer&, Painter& paint) {
    background(paint, 64, 64);
    paint.triangles(
        {vertex(4, 4, argb(255, 220, 40, 40)), vertex(40, 8, argb(255, 220, 40, 40)),
         vertex(10, 36, argb(255, 220, 40, 40)), vertex(60, 20, argb(160, 40, 200, 60)),
         vertex(24, 60, argb(160, 40, 200, 60)), vertex(58, 58, argb(160, 40, 200, 60)),
         // slivers, thinner than a pixel
         vertex(2, 50, argb(255, 250, 250, 0)), vertex(40, 62.5f, argb(255, 250, 250, 0)),
         vertex(2, 50.6f, argb(255, 250, 250, 0))},
        {0, 1, 2,  // clockwise on screen
         3, 5, 4,  // counter-clockwise
         6, 7, 8});
}

void blend_modes(SoftRenderer&, Painter& paint) {
    background(paint, 80, 48);
    Texture fade;
    paint.upload(fade, 16, 16, distinct(16, 16, true));
    // Five columns 16 apart, at x 2, 18, 34, 50 and 66. Each has a half-alpha flat quad above and
    // a textured quad, 2 pixels wider on each side, below.
    for (int mode = 0; mode <= 4; ++mode) {
        const float x = 2.0f + 16.0f * static_cast<float>(mode);
        paint.blend(mode);
        paint.bind(nullptr);
        paint.quad(x, 4, x + 12, 20, argb(128, 250, 120, 20));
        paint.bind(&fade);
        paint.quad(x - 2, 26, x + 14, 42, argb(255, 255, 255, 255));
    }
    paint.blend(0);
    paint.bind(nullptr);
    paint.free(fade);
}

void draw_modes(SoftRenderer& renderer, Painter& paint) {
    background(paint, 80, 24);
    Texture texture;
    paint.upload(texture, 8, 8, distinct(8, 8, true));
    // Smooth filtering is switched off so the texels stay sharp.
    renderer.ops().SetRenderState11(renderer.imp(), 0);
    paint.bind(&texture);
    for (int mode = 0; mode <= 3; ++mode) {
        const float x = 2.0f + 20.0f * static_cast<float>(mode);
        paint.draw_mode(mode);
        paint.quad(x, 2, x + 16, 18, argb(200, 40, 160, 255));
    }
    paint.draw_mode(1);
    paint.bind(nullptr);
    paint.free(texture);
}

// A texture at 1:1 reproduces its pixels, at whole and at half positions.
constexpr int32_t kExactSize = 16;

void texture_exact(SoftRenderer&, Painter& paint) {
    paint.clear(0x102030);
    Texture texture;
    paint.upload(texture, kExactSize, kExactSize, distinct(kExactSize, kExactSize, false));
    paint.bind(&texture);
    // The same texture at whole and at fractional positions. The one-to-one test expects both to
    // land on pixels (5,7) and (30,7) with their exact colours.
    paint.quad(5, 7, 5 + kExactSize, 7 + kExactSize, 0xFFFFFFFF);
    paint.quad(30.5f, 7.25f, 30.5f + kExactSize, 7.25f + kExactSize, 0xFFFFFFFF);
    paint.bind(nullptr);
    paint.free(texture);
}

void bilinear(SoftRenderer& renderer, Painter& paint) {
    background(paint, 96, 48);
    Texture texture;
    // A 4x4 checker of one-texel cells, stretched over 32 pixels, gives 8 pixels per texel. It is
    // drawn filtered, then unfiltered, and smooth filtering is turned back on for the rotated
    // quad.
    paint.upload(texture, 4, 4, checker(4, 1, argb(255, 240, 240, 240), argb(255, 20, 60, 200)));
    paint.bind(&texture);
    paint.quad(2, 2, 34, 34, 0xFFFFFFFF);  // smooth filtering is on by default
    renderer.ops().SetRenderState11(renderer.imp(), 0);
    paint.quad(36, 2, 68, 34, 0xFFFFFFFF);
    renderer.ops().SetRenderState11(renderer.imp(), 1);
    paint.rotated(80, 30, 20, 20, 0.5f, argb(220, 255, 255, 255));
    paint.bind(nullptr);
    paint.free(texture);
}

// Drawing clipped to a viewport whose corner is the origin.
constexpr int32_t kViewX = 8, kViewY = 12, kViewW = 30, kViewH = 20;

void viewport(SoftRenderer& renderer, Painter& paint) {
    paint.clear(0x203040);
    // After this, coordinate (0,0) is pixel (8,12). The shapes below reach past every edge (x from
    // -10 to 100, y from -30), so clipping is exercised on all sides.
    ASSERT_TRUE(renderer.ops().SetViewport(renderer.imp(), kViewX, kViewY, kViewW, kViewH));
    paint.clear(0x806040);
    paint.quad(-10, 4, 100, 12, argb(200, 40, 220, 90));
    paint.triangles(
        {vertex(20, -30, argb(255, 240, 240, 40)), vertex(60, 30, argb(255, 240, 240, 40)),
         vertex(5, 40, argb(255, 240, 40, 40))},
        {0, 1, 2});
    paint.line(-5, 0, 50, 19, argb(255, 255, 255, 255));
    // The viewport is reset before the scene's frame is taken.
    renderer.ops().ResetViewport(renderer.imp());
}

void render_target(SoftRenderer& renderer, Painter& paint) {
    Bitmap target{};
    target.width = target.pixel_width = 32;
    target.height = target.pixel_height = 24;
    target.flags = MV_BITMAP_RENDER_TARGET;
    renderer.ops().CreateRenderTarget(renderer.imp(), &target);
    ASSERT_NE(target.hw.renderer_data, nullptr);

    ASSERT_TRUE(renderer.ops().SetRenderTarget(renderer.imp(), &target));
    // The second argument gives the clear an alpha of 128, so the target's pixels are half
    // transparent where it is drawn over the background.
    paint.clear(0x204080, 128);  // half transparent
    paint.quad(4, 4, 20, 14, argb(255, 250, 200, 30));
    paint.triangles({vertex(16, 2, argb(200, 200, 30, 30)), vertex(30, 22, argb(200, 200, 30, 30)),
                     vertex(10, 20, argb(100, 30, 200, 30))},
                    {0, 1, 2});
    ASSERT_TRUE(renderer.ops().SetRenderTarget(renderer.imp(), nullptr));

    background(paint, 80, 48);
    // The target is bound as a texture only after drawing has switched back to the screen. It is
    // freed after both quads are recorded, which recorded draws must survive.
    renderer.ops().SetTexture(renderer.imp(), 0, target.hw.renderer_data);
    paint.quad(4, 4, 36, 28, 0xFFFFFFFF);
    paint.rotated(58, 26, 40, 30, -0.4f, 0xFFFFFFFF);
    paint.bind(nullptr);
    renderer.ops().FreeBitmapData(renderer.imp(), &target.hw);
}

void lines(SoftRenderer& renderer, Painter& paint) {
    paint.clear(0);
    // Blend 1 is additive, so the spokes' overlap at the centre shows brighter.
    paint.blend(1);
    const uint32_t grey = argb(255, 90, 90, 90);
    for (int i = 0; i < 16; ++i) {
        const float angle = 2 * kPi * static_cast<float>(i) / 16;
        paint.line(32, 32, 32 + 26 * std::cos(angle), 32 + 26 * std::sin(angle), grey);
    }
    // A closed outline: each corner belongs to one line only.
    paint.line(4, 4, 20, 4, grey);
    paint.line(20, 4, 20, 14, grey);
    paint.line(20, 14, 4, 14, grey);
    paint.line(4, 14, 4, 4, grey);
    paint.line(50, 8, 50, 8, grey);  // no length: nothing
    paint.blend(0);
    const Vertex from = vertex(40, 60, argb(255, 255, 0, 0));
    const Vertex to = vertex(62, 44, argb(255, 0, 0, 255));
    // Calls the table's DrawLine directly with red and blue endpoints, under blend 0.
    renderer.ops().DrawLine(renderer.imp(), &from, &to);
}

// Colours blended over a triangle; then the depth test: a far quad hidden where a
// near one was drawn first, except where a clear of a viewport reset the depth.
void gouraud_depth(SoftRenderer& renderer, Painter& paint) {
    background(paint, 64, 64);
    paint.triangles({vertex(4, 4, argb(255, 255, 0, 0)), vertex(40, 10, argb(255, 0, 255, 0)),
                     vertex(12, 40, argb(128, 0, 0, 255))},
                    {0, 1, 2});
    auto square = [&](float x, float y, float size, float z, uint32_t colour) {
        Vertex corners[4] = {vertex(x, y, colour), vertex(x + size, y, colour),
                             vertex(x, y + size, colour), vertex(x + size, y + size, colour)};
        for (Vertex& v : corners) v.z = z;
        paint.quad(corners);
    };
    // State 10 turns on the depth test, and z 0.3 counts as nearer than 0.8.
    renderer.ops().SetRenderState10(renderer.imp(), 1);
    square(20, 20, 30, 0.3f, argb(255, 240, 200, 40));
    renderer.ops().SetViewport(renderer.imp(), 40, 40, 10, 10);
    paint.clear(0x402020);
    renderer.ops().ResetViewport(renderer.imp());
    // For example, (35,35) lies in both squares and keeps the yellow. (45,45) lies inside the
    // cleared viewport and shows blue, and (55,55), covered only by the far square, shows blue.
    square(30, 30, 30, 0.8f, argb(255, 40, 120, 240));  // behind, but not where cleared
    renderer.ops().SetRenderState10(renderer.imp(), 0);
}

void addressing(SoftRenderer& renderer, Painter& paint) {
    background(paint, 80, 28);
    Texture texture;
    paint.upload(texture, 8, 8, distinct(8, 8, false));
    renderer.ops().SetRenderState11(renderer.imp(), 0);
    paint.bind(&texture);
    for (int mode = 0; mode <= 2; ++mode) {
        const float x = 2.0f + 26.0f * static_cast<float>(mode);
        // State 12 is set to 0, 1 and 2, one per column. Coordinates -1..2 span three texture
        // widths of 8 texels over 24 pixels, so one texel lands on each pixel.
        renderer.ops().SetRenderState12(renderer.imp(), mode);
        paint.quad(x, 2, x + 24, 26, 0xFFFFFFFF, -1, -1, 2, 2);
    }
    renderer.ops().SetRenderState12(renderer.imp(), 0);
    paint.bind(nullptr);
    paint.free(texture);
}

// Order matters: tests pick scenes()[0], [4] and [6] for fill_rule, texture_exact and viewport.
const std::vector<Scene>& scenes() {
    static const std::vector<Scene> all = {
        {"fill_rule", 100, 64, fill_rule},
        {"windings", 64, 64, windings},
        {"blend_modes", 80, 48, blend_modes},
        {"draw_modes", 80, 24, draw_modes},
        {"texture_exact", 56, 30, texture_exact},
        {"bilinear", 96, 48, bilinear},
        {"viewport", 48, 40, viewport},
        {"render_target", 80, 48, render_target},
        {"lines", 64, 64, lines},
        {"gouraud_depth", 64, 64, gouraud_depth},
        {"addressing", 80, 28, addressing},
    };
    return all;
}

// Returns an empty image if the renderer did not initialise; callers' width assertions then fail.
Image draw_scene(const Scene& scene, const char* kernels = "best", const char* threads = nullptr) {
    SoftRenderer renderer(scene.width, scene.height);
    if (!renderer.initialised()) return {};
#ifndef RI_FIXTURE_OPENGL
    // The kernel command answers the version it chose. "best" lets the device pick; any other name
    // must come back unchanged.
    const std::string chosen = renderer.command("SoftRenderer_Kernels", kernels);
    if (std::string(kernels) != "best") {
        EXPECT_EQ(chosen, kernels);
    }
    // A null argument asks for the current thread count, which is restored from this value at the
    // end.
    const std::string previous_threads = renderer.command("SoftRenderer_Threads", nullptr);
    if (threads != nullptr) renderer.command("SoftRenderer_Threads", threads);
#endif
    Image image;
    {
        Painter paint(renderer);
        renderer.ops().BeginScene(renderer.imp(), 0);
        scene.draw(renderer, paint);
        image = renderer.frame();
    }
#ifndef RI_FIXTURE_OPENGL
    renderer.command("SoftRenderer_Threads", previous_threads.c_str());
#else
    (void)kernels;
    (void)threads;
#endif
    return image;
}

TEST(SoftGolden, EachSceneMatchesItsGoldenImage) {
    for (const Scene& scene : scenes()) {
        const Image image = draw_scene(scene);
        ASSERT_EQ(image.width, scene.width) << scene.name;
        EXPECT_TRUE(matches_golden(image, scene.name));
    }
}

#ifndef RI_FIXTURE_OPENGL  // the software renderer's own kernels and threads
TEST(SoftGolden, EveryKernelVersionAndThreadCountDrawsTheSameBytes) {
    // Tries each name in turn. Only the names the command echoes back are counted as available.
    const std::vector<std::string> versions = [] {
        SoftRenderer renderer(8, 8, false);
        std::vector<std::string> available;
        for (const char* name : {"portable", "sse2", "avx2", "avx512"})
            if (std::string(renderer.command("SoftRenderer_Kernels", name)) == name)
                available.push_back(name);
        return available;
    }();
    ASSERT_FALSE(versions.empty());
    for (const Scene& scene : scenes()) {
        // The reference image is drawn with the portable kernels on one thread. Every available
        // version on 1, 2 and 3 threads must match it byte for byte.
        const Image reference = draw_scene(scene, "portable", "1");
        for (const std::string& version : versions) {
            for (const char* threads : {"1", "2", "3"}) {
                EXPECT_TRUE(draw_scene(scene, version.c_str(), threads) == reference)
                    << scene.name << " with " << version << " on " << threads << " threads";
            }
        }
    }
}

#endif

// c=0 is the low byte: for 0xFF336699, c=1 gives 0x66.
int channel(uint32_t pixel, int c) {
    return static_cast<int>((pixel >> (8 * c)) & 255);
}

TEST(SoftGolden, SharedEdgesAreDrawnOnceWithoutGaps) {
    const Image image = draw_scene(scenes()[0]);
    ASSERT_EQ(image.width, 100);
    int64_t inside = 0;
    for (int32_t y = 0; y < image.height; ++y)
        for (int32_t x = 0; x < image.width; ++x) {
            const uint32_t pixel = image.at(x, y);
            // Under additive drawing, a pixel drawn twice would read 120 and a missed one 0.
            ASSERT_TRUE(channel(pixel, 0) == 0 || channel(pixel, 0) == 60)
                << "pixel " << x << "," << y << " is " << std::hex << pixel;
            // Well inside the fan's twelve-sided outline every pixel is covered.
            const float dx = static_cast<float>(x) + 0.5f - kFanX;
            const float dy = static_cast<float>(y) + 0.5f - kFanY;
            // A regular 12-gon's edges lie cos 15° ≈ 0.966 of its radius from the centre, so 0.95
            // of the radius (26.6) stays inside. That disc is about 2220 pixels, hence the bound
            // of 2000.
            if (std::sqrt(dx * dx + dy * dy) < kFanRadius * 0.95f) {
                EXPECT_EQ(channel(pixel, 0), 60) << "gap at " << x << "," << y;
                ++inside;
            }
        }
    EXPECT_GT(inside, 2000);
    // The middle of the mesh is covered everywhere.
    for (int32_t y = 22; y < 30; ++y)
        for (int32_t x = 78; x < 86; ++x)
            EXPECT_EQ(channel(image.at(x, y), 1), 60) << x << "," << y;
}

TEST(SoftGolden, ATextureAtOneToOneReproducesItsPixels) {
    const Image image = draw_scene(scenes()[4]);
    ASSERT_EQ(image.width, 56);
    const std::vector<uint32_t> pixels = distinct(kExactSize, kExactSize, false);
    // Both quads' pixel corners. The quad placed at (30.5,7.25) is expected at whole pixel (30,7).
    for (const auto& [left, top] : {std::pair{5, 7}, std::pair{30, 7}}) {
        for (int32_t y = 0; y < kExactSize; ++y) {
            for (int32_t x = 0; x < kExactSize; ++x) {
                ASSERT_EQ(image.at(left + x, top + y),
                          pixels[static_cast<size_t>(y) * kExactSize + x])
                    << "texel " << x << "," << y << " at " << left << "," << top;
            }
        }
    }
}

TEST(SoftGolden, NothingIsDrawnOutsideTheViewport) {
    const Image image = draw_scene(scenes()[6]);
    ASSERT_EQ(image.width, 48);
    for (int32_t y = 0; y < image.height; ++y)
        for (int32_t x = 0; x < image.width; ++x) {
            // The 30x20 viewport at (8,12) covers x 8..37 and y 12..31.
            const bool inside =
                x >= kViewX && x < kViewX + kViewW && y >= kViewY && y < kViewY + kViewH;
            if (!inside) {
                ASSERT_EQ(image.at(x, y), 0xFF203040u) << x << "," << y;
            }
        }
    // No shape reaches the corner pixel (8,12), so it keeps the viewport's clear colour.
    EXPECT_EQ(image.at(kViewX, kViewY), 0xFF806040u) << "the viewport's clear, at its corner";
}

// A closed outline drawn additively, either way round: every pixel of the border
// of the rectangle its corners span lit exactly once, corners included.
TEST(SoftGolden, AClosedOutlineLightsEachPixelOnce) {
    struct Case {
        const char* winding;
        float corners[4][2];
    };
    const Case cases[] = {
        {"clockwise", {{4, 4}, {20, 4}, {20, 14}, {4, 14}}},
        {"counter-clockwise", {{4, 4}, {4, 14}, {20, 14}, {20, 4}}},
    };
    const uint32_t grey = argb(255, 90, 90, 90);
    for (const Case& c : cases) {
        SoftRenderer renderer(32, 24);
        Painter paint(renderer);
        paint.clear(0);
        paint.blend(1);
        // Joins corner i to corner i+1; the fourth line wraps back to the first corner.
        for (int i = 0; i < 4; ++i) {
            const float* from = c.corners[i];
            const float* to = c.corners[(i + 1) % 4];
            paint.line(from[0], from[1], to[0], to[1], grey);
        }
        const Image image = renderer.frame();
        ASSERT_EQ(image.width, 32);
        for (int32_t y = 0; y < image.height; ++y)
            for (int32_t x = 0; x < image.width; ++x) {
                // The border spans columns 4..20 and rows 4..14. Each border pixel must read 0x5A
                // (90) once; two lines lighting the same corner would make 0xB4.
                const bool inside = x >= 4 && x <= 20 && y >= 4 && y <= 14;
                const bool border = inside && (x == 4 || x == 20 || y == 4 || y == 14);
                EXPECT_EQ(image.at(x, y), border ? 0xFF5A5A5Au : 0xFF000000u)
                    << c.winding << " at " << x << "," << y;
            }
    }
}

#ifndef RI_FIXTURE_OPENGL  // the software renderer's guard band; a GL driver limits its own sizes
// Shapes reaching far past the right edge of the widest target are clipped, not
// dropped: their pixels near the edge are drawn.
TEST(SoftGolden, ShapesReachingPastTheWidestTargetAreClippedNotDropped) {
    // Both shapes start 40 pixels left of the right edge and reach 60000 pixels past it.
    constexpr int32_t kWide = 16384;
    struct Case {
        const char* name;
        std::function<void(Painter&)> draw;
    };
    const uint32_t green = argb(255, 0, 255, 0);
    const Case cases[] = {
        {"triangle",
         [&](Painter& paint) {
             paint.triangles({vertex(kWide - 40, -1, green), vertex(kWide + 60000, -1, green),
                              vertex(kWide - 40, 3, green)},
                             {0, 1, 2});
         }},
        {"rectangle", [&](Painter& paint) { paint.quad(kWide - 40, 0, kWide + 60000, 2, green); }},
    };
    for (const Case& c : cases) {
        SoftRenderer renderer(kWide, 2, false);
        ASSERT_TRUE(renderer.initialised());
        Painter paint(renderer);
        paint.clear(0);
        c.draw(paint);
        const Image image = renderer.frame();
        ASSERT_EQ(image.width, kWide) << c.name;
        // The last column must be lit, and column kWide-41, just left of the shapes, must stay
        // black.
        EXPECT_EQ(image.at(kWide - 1, 0), 0xFF00FF00u) << c.name;
        EXPECT_EQ(image.at(kWide - 30, 1), 0xFF00FF00u) << c.name;
        EXPECT_EQ(image.at(kWide - 41, 0), 0xFF000000u) << c.name;
    }
}
#endif

// Along its longer axis a line lights one pixel for each pixel centre from its
// start (included) to its end (excluded), in every direction.
TEST(SoftGolden, LinesCoverTheirLengthInEveryDirection) {
    SoftRenderer renderer(64, 64);
    Painter paint(renderer);
    for (int i = 0; i < 32; ++i) {
        const float angle = 2 * kPi * static_cast<float>(i) / 32;
        const float x0 = 32.2f, y0 = 31.7f;
        const float x1 = x0 + 25 * std::cos(angle), y1 = y0 + 25 * std::sin(angle);
        paint.clear(0);
        paint.line(x0, y0, x1, y1, argb(255, 255, 255, 255));
        const Image image = renderer.frame();
        // The count runs along whichever axis is longer.
        const bool x_major = std::fabs(x1 - x0) >= std::fabs(y1 - y0);
        const float start = x_major ? x0 : y0, end = x_major ? x1 : y1;
        // Direction 0 runs x from 32.2 to 57.2, so ceil(56.7) - ceil(31.7) = 57 - 32 = 25 pixels.
        const int expected =
            static_cast<int>(std::fabs(std::ceil(end - 0.5f) - std::ceil(start - 0.5f)));
        int lit = 0;
        // Every pixel that is not black counts as lit.
        for (uint32_t pixel : image.pixels) lit += pixel != 0xFF000000u;
        EXPECT_EQ(lit, expected) << "direction " << i;
    }
}

// The rectangle fast path covers and samples exactly what the two triangles would.
TEST(SoftGolden, RectanglesDrawAsTheirTwoTrianglesWould) {
    // A fixed seed gives the same boxes on every run.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> position(-8.0f, 72.0f), size(0.2f, 30.0f);
    struct Case {
        bool textured, smooth;
        int tolerance;
    };
    // Flat and point-sampled drawing must match exactly; smooth textured drawing may differ by 1
    // per channel.
    for (const Case c : {Case{false, false, 0}, Case{true, false, 0}, Case{true, true, 1}}) {
        // The boxes are made once per case and drawn both ways, so both pictures see the same
        // corners.
        std::vector<float> boxes;
        for (int i = 0; i < 60; ++i) {
            const float x = position(random), y = position(random);
            const float x2 = x + size(random), y2 = y + size(random);
            boxes.insert(boxes.end(), {x, y, x2, y2});
        }
        Image pictures[2];
        for (int way = 0; way < 2; ++way) {
            SoftRenderer renderer(64, 64);
            Painter paint(renderer);
            Texture texture;
            paint.upload(texture, 8, 8, distinct(8, 8, true));
            renderer.ops().SetRenderState11(renderer.imp(), c.smooth);
            paint.clear(0x000000);
            if (c.textured) paint.bind(&texture);
            for (size_t i = 0; i < boxes.size(); i += 4) {
                const float x0 = boxes[i], y0 = boxes[i + 1], x1 = boxes[i + 2], y1 = boxes[i + 3];
                const uint32_t colour = argb(150, 40 + static_cast<uint32_t>(i) * 3, 200, 90);
                if (way == 0) {
                    paint.quad(x0, y0, x1, y1, colour);
                } else {  // the same corners, indexed so that no quad pattern is seen
                    // Texture coordinates run 0..1 across the corners. The index order 0,1,2,3,2,1
                    // gives the same two triangles without the quad pattern.
                    paint.triangles({vertex(x0, y0, colour, 0, 0), vertex(x1, y0, colour, 1, 0),
                                     vertex(x0, y1, colour, 0, 1), vertex(x1, y1, colour, 1, 1)},
                                    {0, 1, 2, 3, 2, 1});
                }
            }
            paint.bind(nullptr);
            pictures[way] = renderer.frame();
            paint.free(texture);
        }
        ASSERT_EQ(pictures[0].pixels.size(), pictures[1].pixels.size());
        // The largest difference found in any channel of any pixel.
        int worst = 0;
        for (size_t i = 0; i < pictures[0].pixels.size(); ++i)
            for (int ch = 0; ch < 4; ++ch)
                worst = std::max(worst, std::abs(channel(pictures[0].pixels[i], ch) -
                                                 channel(pictures[1].pixels[i], ch)));
        EXPECT_LE(worst, c.tolerance) << "textured " << c.textured << " smooth " << c.smooth;
    }
}

}  // namespace
}  // namespace mirvo::test
