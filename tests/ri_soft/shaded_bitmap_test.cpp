// A shaded bitmap without a shader the renderer can use draws as the plain bitmap,
// and leaves the texture the core bound for its batches in place.
#include <gtest/gtest.h>

#include "soft_fixture.h"

namespace mirvo::test {
namespace {

TEST(ShadedBitmap, WithoutAShaderItDrawsAsThePlainBitmapAndKeepsTheBoundTexture) {
    SoftRenderer renderer(16, 8);
    Painter paint(renderer);
    Texture picture, other;
    std::vector<uint32_t> pixels(16);
    for (uint32_t i = 0; i < 16; ++i) pixels[i] = argb(255, 16 * i, 255 - 16 * i, 40);
    paint.upload(picture, 4, 4, pixels);
    paint.upload(other, 1, 1, {argb(255, 9, 99, 199)});
    paint.clear(0x000000);
    Shader unknown{};
    unknown.name = const_cast<char*>("no such shader");
    unknown.in_use = 1;
    renderer.ops().LoadShader(renderer.imp(), &unknown);
    renderer.ops().SetShader(renderer.imp(), &unknown);
    paint.bind(&other);  // the batcher's texture
    const uint32_t white = argb(255, 255, 255, 255);
    const Vertex corners[4] = {vertex(1, 2, white, 0, 0), vertex(5, 2, white, 1, 0),
                               vertex(1, 6, white, 0, 1), vertex(5, 6, white, 1, 1)};
    renderer.ops().DrawShadedBitmap(renderer.imp(), &picture.bitmap, corners);
    renderer.ops().DrawShadedBitmap(renderer.imp(), nullptr, corners);  // nothing
    paint.quad(10, 2, 12, 4, white);  // still drawn with the batcher's texture
    renderer.ops().SetShader(renderer.imp(), nullptr);
    paint.bind(nullptr);
    const Image image = renderer.frame();
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(image.at(1 + x, 2 + y), pixels[static_cast<size_t>(y) * 4 + x])
                << x << "," << y;
    EXPECT_EQ(image.at(11, 3), argb(255, 9, 99, 199));
    paint.free(picture);
    paint.free(other);
}

}  // namespace
}  // namespace mirvo::test
