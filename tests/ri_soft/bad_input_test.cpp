// Bad input to ri_soft: unknown textures and buffers, indices and counts out of
// range, coordinates far outside or not numbers, empty viewports, unusable bitmaps.
// Nothing may be drawn outside the target (the sanitizers watch every access) and
// nothing may crash; what can be drawn is drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "soft_fixture.h"

namespace mirvo::test {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// Cleared with only the RGB part; the frame reads it back with alpha 255, so the full value is
// what is compared.
constexpr uint32_t kBackground = 0xFF203040u;
constexpr uint32_t kGreen = argb(255, 40, 220, 60);

// False for an empty image, so a frame that did not come back cannot pass as untouched.
bool all_background(const Image& image) {
    for (uint32_t pixel : image.pixels)
        if (pixel != kBackground) return false;
    return !image.pixels.empty();
}

TEST(SoftBadInput, NullAndUnknownTexturesDrawUntextured) {
    SoftRenderer renderer(16, 8);
    Painter paint(renderer);
    paint.clear(kBackground & 0xFFFFFF);
    // A null texture with texture coordinates given must still draw the plain vertex colour.
    renderer.ops().SetTexture(renderer.imp(), 0, nullptr);
    paint.quad(0, 0, 4, 4, kGreen, 0.2f, 0.3f, 0.9f, 0.7f);
    int not_a_texture = 5;
    // A pointer the renderer never made must be treated as no texture rather than used.
    renderer.ops().SetTexture(renderer.imp(), 0, &not_a_texture);
    paint.quad(4, 0, 8, 4, kGreen);
    // Stage 3 is ignored; stage 0 still holds the unknown pointer from the line before.
    renderer.ops().SetTexture(renderer.imp(), 3, &not_a_texture);  // other stages are not used
    paint.quad(8, 0, 12, 4, kGreen);
    const Image frame = renderer.frame();
    EXPECT_EQ(frame.at(1, 1), kGreen);
    EXPECT_EQ(frame.at(5, 1), kGreen);
    EXPECT_EQ(frame.at(9, 1), kGreen);
    // x = 13 is past the last quad, which ends at 12.
    EXPECT_EQ(frame.at(13, 1), kBackground);
}

TEST(SoftBadInput, IndicesAndCountsOutOfRangeDrawOnlyWhatIsThere) {
    SoftRenderer renderer(16, 8);
    Painter paint(renderer);
    const RendImpOps& ops = renderer.ops();
    paint.clear(kBackground & 0xFFFFFF);
    // Triangles naming vertices past the count are skipped; the others draw.
    paint.triangles({vertex(0, 0, kGreen), vertex(6, 0, kGreen), vertex(0, 6, kGreen)},
                    {0, 1, 7, 0, 1, 2, 65535, 0, 1});
    // The buffers the painter just used, now drawn again with bad arguments.
    void* vertices = paint.vertex_buffer();
    void* indices = paint.index_buffer();
    int not_a_buffer = 0;
    // Counts beyond the buffers, negative counts, unknown and null buffers.
    ops.DrawIndexed(renderer.imp(), vertices, 100000, indices, 100000);
    ops.DrawIndexed(renderer.imp(), vertices, -4, indices, 2);
    ops.DrawIndexed(renderer.imp(), vertices, 4, indices, -2);
    ops.DrawIndexed(renderer.imp(), &not_a_buffer, 4, indices, 2);
    ops.DrawIndexed(renderer.imp(), vertices, 4, nullptr, 2);
    // Locking an unknown or null buffer gives null, and releasing one must do nothing.
    EXPECT_EQ(ops.LockVertexBuffer(renderer.imp(), &not_a_buffer), nullptr);
    EXPECT_EQ(ops.LockIndexBuffer(renderer.imp(), nullptr), nullptr);
    ops.ReleaseVertexBuffer(renderer.imp(), &not_a_buffer);
    ops.ReleaseIndexBuffer(renderer.imp(), nullptr);
    // A buffer of zero or negative size is not created.
    EXPECT_EQ(ops.CreateVertexBuffer(renderer.imp(), 0), nullptr);
    EXPECT_EQ(ops.CreateIndexBuffer(renderer.imp(), -1), nullptr);
    const Image frame = renderer.frame();
    EXPECT_EQ(frame.at(1, 1), kGreen);
    EXPECT_EQ(frame.at(10, 6), kBackground);
}

TEST(SoftBadInput, TrianglesFarOutsideOrNotNumbersAreClippedOrDropped) {
    SoftRenderer renderer(24, 16);
    Painter paint(renderer);
    paint.clear(kBackground & 0xFFFFFF);
    const float far = 1e30f;
    struct Corners {
        float x[3], y[3];
    };
    // Each is dropped: a NaN or infinite corner, corners around 1e30, a triangle wholly left of
    // the target, and one wholly right of its 24-pixel width (x from 30 to 40).
    const Corners dropped[] = {
        {{kNaN, 5, 10}, {0, 5, 10}},         {{0, kInf, 10}, {0, 5, 10}},
        {{0, 5, 10}, {0, -kInf, 10}},        {{far, far * 2, far}, {far, far, far * 2}},
        {{-far, -far, -far / 2}, {0, 8, 4}}, {{30, 40, 35}, {1, 1, 9}},
    };
    for (const Corners& c : dropped)
        paint.triangles({vertex(c.x[0], c.y[0], kGreen), vertex(c.x[1], c.y[1], kGreen),
                         vertex(c.x[2], c.y[2], kGreen)},
                        {0, 1, 2});
    paint.quad(kNaN, 0, 10, 10, kGreen);
    paint.quad(-far, -far, -far / 2, -far / 2, kGreen);
    EXPECT_TRUE(all_background(renderer.frame()));

    // A triangle whose corners are far away but which covers the whole target.
    paint.triangles(
        {vertex(-1e7f, -1e7f, kGreen), vertex(3e7f, -1e7f, kGreen), vertex(-1e7f, 3e7f, kGreen)},
        {0, 1, 2});
    const Image covered = renderer.frame();
    for (uint32_t pixel : covered.pixels) ASSERT_EQ(pixel, kGreen);
}

TEST(SoftBadInput, ABrokenTransformDrawsNothing) {
    SoftRenderer renderer(16, 8);
    Painter paint(renderer);
    paint.clear(kBackground & 0xFFFFFF);
    // Under additive blending a second draw over a pixel would add another 60 to each channel.
    paint.blend(1);  // additive: anything drawn twice shows
    const uint32_t grey = argb(255, 60, 60, 60);
    paint.quad(0, 0, 8, 8, grey);  // drawn once, with the identity
    // Only the last entry touches w, so every vertex gets w = -1 whichever way the matrix is laid
    // out.
    Matrix behind = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1}};  // w below zero
    renderer.ops().SetTransform(renderer.imp(), &behind);
    paint.quad(0, 0, 8, 8, grey);
    paint.quad(8, 0, 16, 8, grey);
    // The NaN entry reaches x or w, depending on layout, so every transformed vertex is not a
    // number.
    Matrix broken = {{1, 0, 0, kNaN, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    renderer.ops().SetTransform(renderer.imp(), &broken);
    paint.quad(0, 0, 8, 8, grey);
    paint.line(0, 0, 8, 8, grey);
    renderer.ops().SetTransform(renderer.imp(), nullptr);  // the identity
    const Image frame = renderer.frame();
    // The background plus 60 exactly once, so only the draw under the identity reached (4, 4).
    EXPECT_EQ(frame.at(4, 4), argb(255, 0x20 + 60, 0x30 + 60, 0x40 + 60));
    // (12, 4) is covered only by the quad drawn under the w < 0 matrix.
    EXPECT_EQ(frame.at(12, 4), kBackground);
}

TEST(SoftBadInput, EmptyAndOutsideViewportsDrawNothing) {
    SoftRenderer renderer(16, 8);
    Painter paint(renderer);
    const RendImpOps& ops = renderer.ops();
    paint.clear(kBackground & 0xFFFFFF);
    struct View {
        int32_t x, y, w, h;
        bool accepted;
    };
    // Zero area, zero height, wholly right of or above-left of the target, and one whose x + w
    // would pass the int32 maximum are accepted but draw nothing; only the negative width is
    // refused.
    for (const View& view :
         {View{4, 4, 0, 0, true}, View{4, 4, 5, 0, true}, View{20, 0, 5, 5, true},
          View{-30, -30, 10, 10, true}, View{2147483000, 2147483000, 2000, 2000, true},
          View{2, 2, -1, 4, false}}) {
        const bool accepted = ops.SetViewport(renderer.imp(), view.x, view.y, view.w, view.h) != 0;
        EXPECT_EQ(accepted, view.accepted)
            << view.x << "," << view.y << " " << view.w << "x" << view.h;
        if (!accepted) continue;
        // The clear stays inside the viewport too, since the frame must end as background.
        paint.clear(0xFFFFFF);
        paint.quad(-100, -100, 100, 100, kGreen);
        paint.line(-5, 3, 30, 3, kGreen);
        // Each view starts from the full target again.
        ops.ResetViewport(renderer.imp());
    }
    EXPECT_TRUE(all_background(renderer.frame()));
}

TEST(SoftBadInput, TextureCoordinatesOutOfRangeStayInsideTheTexture) {
    SoftRenderer renderer(24, 8);
    Painter paint(renderer);
    const RendImpOps& ops = renderer.ops();
    Texture texture;
    // Odd sizes (3 x 5) and a single colour: any texel sampled is green, so a pixel of any other
    // colour means a sample came from outside the texture.
    paint.upload(texture, 3, 5, std::vector<uint32_t>(15, kGreen));
    paint.clear(kBackground & 0xFFFFFF);
    paint.bind(&texture);
    const float odd[] = {kNaN, kInf, -kInf, 1e30f, -1e30f, 123456.7f};
    for (int32_t address = 0; address <= 2; ++address)
        for (int32_t smooth = 0; smooth <= 1; ++smooth) {
            // Each address mode 0..2 with smoothing off and on.
            ops.SetRenderState12(renderer.imp(), address);
            ops.SetRenderState11(renderer.imp(), static_cast<bool8>(smooth));
            for (float u : odd) {
                // Rectangles and, tilted a little, triangles.
                paint.quad(0, 0, 24, 8, 0xFFFFFFFF, u, -u, -u, u);
                // The top-right corner at y = 1 tilts the quad so it does not draw as a plain
                // rectangle.
                const Vertex tilted[4] = {
                    vertex(0, 0, 0xFFFFFFFF, u, 0), vertex(24, 1, 0xFFFFFFFF, 1, u),
                    vertex(0, 8, 0xFFFFFFFF, -u, 1), vertex(24, 8, 0xFFFFFFFF, u, u)};
                paint.quad(tilted);
            }
        }
    // The value 99 is not a known mode; the quad must still sample only inside the texture.
    ops.SetRenderState12(renderer.imp(), 99);  // unknown: clamped
    paint.quad(0, 0, 24, 8, 0xFFFFFFFF, -3, -3, 3, 3);
    paint.bind(nullptr);
    const Image frame = renderer.frame();
    // Every pixel is covered by the full-size quads and every sample must be green.
    for (uint32_t pixel : frame.pixels) ASSERT_EQ(pixel, kGreen);
    paint.free(texture);
}

TEST(SoftBadInput, UnusableBitmapsAndTargetsAreRefused) {
    SoftRenderer renderer(16, 8);
    Painter paint(renderer);
    const RendImpOps& ops = renderer.ops();
    EXPECT_FALSE(ops.UploadBitmap(renderer.imp(), nullptr));
    std::vector<uint32_t> pixels(4, kGreen);
    struct Shape {
        int32_t width, height;
        bool with_pixels;
    };
    for (const Shape& shape :
         {Shape{2, 2, false}, Shape{0, 2, true}, Shape{2, -3, true}, Shape{100000, 1, true}}) {
        Bitmap bitmap{};
        bitmap.pixel_width = bitmap.width = shape.width;
        bitmap.pixel_height = bitmap.height = shape.height;
        bitmap.pixels = shape.with_pixels ? pixels.data() : nullptr;
        EXPECT_FALSE(ops.UploadBitmap(renderer.imp(), &bitmap))
            << shape.width << "x" << shape.height;
        // A refused upload leaves no renderer data behind.
        EXPECT_EQ(bitmap.hw.renderer_data, nullptr);
        // A target needs only a size: the 2 x 2 shape without pixels gets one, the other three do
        // not.
        ops.CreateRenderTarget(renderer.imp(), &bitmap);  // a target needs no pixels
        const bool usable = shape.width > 0 && shape.height > 0 && shape.width <= 16384;
        EXPECT_EQ(bitmap.hw.renderer_data != nullptr, usable);
        EXPECT_EQ(ops.SetRenderTarget(renderer.imp(), &bitmap) != 0, usable);
        // Back to the screen before the bitmap's data is freed.
        ops.SetRenderTarget(renderer.imp(), nullptr);
        ops.FreeBitmapData(renderer.imp(), &bitmap.hw);
    }
    // Null arguments must be ignored without a crash.
    ops.CreateRenderTarget(renderer.imp(), nullptr);
    ops.RefreshRenderTarget(renderer.imp(), nullptr);
    ops.FreeBitmapData(renderer.imp(), nullptr);
    // Data the renderer never made must be ignored when freed.
    BitmapHardwareData stale{};
    int not_a_texture = 0;
    stale.renderer_data = &not_a_texture;
    ops.FreeBitmapData(renderer.imp(), &stale);

    // An uploaded texture (not a target) cannot be drawn into.
    Texture texture;
    paint.upload(texture, 2, 2, pixels);
    EXPECT_FALSE(ops.SetRenderTarget(renderer.imp(), &texture.bitmap));
    paint.free(texture);
    // The first free clears the handle, so the second has nothing to free.
    paint.free(texture);  // twice: the second finds nothing
}

TEST(SoftBadInput, ATargetIsNotReadWhileItIsDrawnInto) {
    SoftRenderer renderer(16, 8);
    Painter paint(renderer);
    const RendImpOps& ops = renderer.ops();
    Bitmap target{};
    target.width = target.pixel_width = 8;
    target.height = target.pixel_height = 8;
    ops.CreateRenderTarget(renderer.imp(), &target);
    ASSERT_TRUE(ops.SetRenderTarget(renderer.imp(), &target));
    // The target now holds green.
    paint.clear(0x00FF00);
    // The target's own data, bound as the texture while it is still the render target.
    ops.SetTexture(renderer.imp(), 0, target.hw.renderer_data);
    // Drawing the target into itself must change nothing, so it stays green.
    paint.quad(0, 0, 8, 8, 0xFFFFFFFF);  // itself: drawn nowhere
    paint.bind(nullptr);
    ASSERT_TRUE(ops.SetRenderTarget(renderer.imp(), nullptr));
    paint.clear(0);
    ops.SetTexture(renderer.imp(), 0, target.hw.renderer_data);
    // Now drawn to the screen, the target shows what it holds.
    paint.quad(0, 0, 8, 8, 0xFFFFFFFF);
    paint.bind(nullptr);
    const Image frame = renderer.frame();
    // Green, not white, so the draw at 721 did not reach the target.
    EXPECT_EQ(frame.at(3, 3), 0xFF00FF00u);
    ops.FreeBitmapData(renderer.imp(), &target.hw);
}

}  // namespace
}  // namespace mirvo::test
