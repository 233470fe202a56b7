// Square sprites, which ri_gl may draw as points, against the same squares given as
// triangles in another index order, which it always draws as triangles: the same
// pixels covered, the same texels sampled. Cases where a point would differ (an
// edge through pixel centres, the centre off the target) must fall back and still
// match, and a run of sprites changing between the two ways keeps its order.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "soft_fixture.h"

namespace mirvo::test {
namespace {

constexpr int32_t kWidth = 40, kHeight = 30;

// An 8x8 picture with a different colour in every texel and an alpha that varies.
std::vector<uint32_t> texels() {
    std::vector<uint32_t> pixels(64);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
            pixels[static_cast<size_t>(y) * 8 + x] =
                argb(static_cast<uint32_t>(120 + 17 * ((x + y) % 8)),
                     static_cast<uint32_t>(30 * x), static_cast<uint32_t>(30 * y),
                     static_cast<uint32_t>(200 - 10 * (x + y)));
    return pixels;
}

// Corners top-left, top-right, bottom-left, bottom-right.
struct Sprite {
    float x0, y0, x1, y1;
    float uv[4][2];
    uint32_t colour;
};

Sprite square(float x, float y, float side, uint32_t colour = 0xFFFFFFFFu) {
    return {x, y, x + side, y + side, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}, colour};
}

Sprite with_uv(Sprite sprite, float tl_u, float tl_v, float tr_u, float tr_v, float bl_u,
               float bl_v) {
    sprite.uv[0][0] = tl_u;
    sprite.uv[0][1] = tl_v;
    sprite.uv[1][0] = tr_u;
    sprite.uv[1][1] = tr_v;
    sprite.uv[2][0] = bl_u;
    sprite.uv[2][1] = bl_v;
    sprite.uv[3][0] = tr_u + bl_u - tl_u;
    sprite.uv[3][1] = tr_v + bl_v - tl_v;
    return sprite;
}

std::vector<Vertex> corners(const Sprite& s) {
    const float xs[4] = {s.x0, s.x1, s.x0, s.x1}, ys[4] = {s.y0, s.y0, s.y1, s.y1};
    std::vector<Vertex> out;
    for (int k = 0; k < 4; ++k) out.push_back(vertex(xs[k], ys[k], s.colour, s.uv[k][0], s.uv[k][1]));
    return out;
}

// Draws the sprites over a grey background, each as the core's quad or as two
// triangles in the order (a, b, c), (c, b, d).
Image draw(const std::vector<Sprite>& sprites, bool as_triangles) {
    SoftRenderer renderer(kWidth, kHeight);
    EXPECT_TRUE(renderer.initialised());
    Painter paint(renderer);
    Texture picture;
    paint.upload(picture, 8, 8, texels());
    paint.clear(0x405060);
    paint.blend(0);
    paint.bind(&picture);
    for (const Sprite& sprite : sprites) {
        const std::vector<Vertex> v = corners(sprite);
        if (as_triangles)
            paint.triangles(v, {0, 1, 2, 2, 1, 3});
        else
            paint.quad(v.data());
    }
    paint.bind(nullptr);
    Image image = renderer.frame();
    paint.free(picture);
    return image;
}

struct Case {
    const char* name;
    std::vector<Sprite> sprites;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class GlPointSprites : public ::testing::TestWithParam<Case> {};

TEST_P(GlPointSprites, DrawWhatTheirTwoTrianglesDraw) {
    const Case& c = GetParam();
    const Image quads = draw(c.sprites, false), triangles = draw(c.sprites, true);
    ASSERT_EQ(quads.width, kWidth);
    ASSERT_EQ(triangles.width, kWidth);
    int differing = 0;
    std::string first;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            const uint32_t a = quads.at(x, y), b = triangles.at(x, y);
            for (int shift = 0; shift < 32; shift += 8) {
                const int da = static_cast<int>((a >> shift) & 255u);
                const int db = static_cast<int>((b >> shift) & 255u);
                // Bilinear weights may round one level apart; nothing else may differ.
                if (std::abs(da - db) > 1) {
                    if (differing++ == 0)
                        first = std::to_string(x) + "," + std::to_string(y) + ": " +
                                std::to_string(a) + " against " + std::to_string(b);
                    break;
                }
            }
        }
    EXPECT_EQ(differing, 0) << "first at " << first;
}

INSTANTIATE_TEST_SUITE_P(
    Gl, GlPointSprites,
    ::testing::Values(
        Case{"WholePixels", {square(5, 4, 8)}},
        Case{"QuarterPixels", {square(5.25f, 4.75f, 8)}},
        Case{"EdgesThroughPixelCentres", {square(5.5f, 4.5f, 8)}},
        Case{"Tinted", {square(3, 3, 8, argb(128, 255, 128, 64))}},
        Case{"MirroredAndFlipped",
             {with_uv(square(2, 2, 8), 1, 0, 0, 0, 1, 1), with_uv(square(20, 2, 8), 0, 1, 1, 1, 0, 0)}},
        Case{"AQuarterTurn", {with_uv(square(6, 6, 8), 0, 1, 0, 0, 1, 1)}},
        Case{"ScaledAndSmoothed", {square(4, 3, 16), square(22.3f, 7.1f, 11)}},
        Case{"APartOfThePicture", {with_uv(square(9, 9, 8), 0.25f, 0.25f, 0.75f, 0.25f, 0.25f, 0.75f)}},
        Case{"OverTheEdgeWithTheCentreOnTheTarget", {square(36, 25, 8)}},
        Case{"TheCentreOffTheTarget", {square(-6, -5, 8), square(36, 26, 10)}},
        Case{"OrderKeptAcrossOtherDraws",
             {square(4, 4, 12), Sprite{8, 6, 28, 14, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}, 0xFFFFFFFFu},
              square(14, 2, 12, argb(200, 255, 255, 255)), square(10.5f, 10.5f, 8)}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mirvo::test
