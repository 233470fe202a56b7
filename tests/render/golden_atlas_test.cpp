// Packed bitmaps drawn from their atlas on the real software renderer: one texture,
// each bitmap drawn through its own texture rectangle, must give back every pixel of
// the bitmap it came from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "golden_image.h"
#include "golden_scene.h"
#include "image/atlas_pack.h"

namespace mirvo::test::golden {
namespace {

// Drawn on the software renderer and compared with the images in render/golden/.
const SceneRenderer kSoftRenderer{"ri_soft", RI_SOFT_LIBRARY, nullptr};
testing::AssertionResult matches_golden(const Image& image, const std::string& name) {
    return test::matches_golden(image, name, {MIRVO_GOLDEN_DIR, MIRVO_GOLDEN_OUTPUT_DIR});
}

// An opaque bitmap in which no two pixels, and no two bitmaps, share a colour.
struct Source {
    Bitmap bitmap{};
    std::vector<uint32_t> pixels;
    Source(int32_t width, int32_t height, uint32_t seed) {
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                pixels.push_back(argb(255, (seed * 60 + x * 13) & 255, (y * 17 + seed * 29) & 255, (x * y * 7 + seed * 90) & 255));
        bitmap.width = bitmap.pixel_width = width;
        bitmap.height = bitmap.pixel_height = height;
        bitmap.pixels = pixels.data();
    }
};

TEST(GoldenAtlas, EveryPackedBitmapDrawsPixelForPixelFromItsRectangle) {
    std::vector<Source> sources;
    sources.emplace_back(16, 8, 1);
    sources.emplace_back(5, 12, 2);
    sources.emplace_back(30, 3, 3);
    sources.emplace_back(9, 9, 4);
    sources.emplace_back(1, 1, 5);
    std::vector<Bitmap*> list;
    for (Source& source : sources) list.push_back(&source.bitmap);
    Bitmap packed{};
    ASSERT_TRUE(image::MVI_PackBitmaps(&packed, list.data(), int32_t(list.size())));
    const std::vector<uint32_t> atlas_pixels(packed.pixels, packed.pixels + size_t(packed.width) * packed.height);
    std::free(packed.pixels);
    std::free(packed.name);

    SceneRun scene(96, 64, kSoftRenderer);
    Bitmap* atlas = scene.add_bitmap("atlas", packed.width, packed.height, atlas_pixels);
    struct Spot {
        float x, y;
    };
    const Spot spots[] = {{4, 4}, {30, 4}, {44, 30}, {10, 40}, {80, 50}};
    const Image image = scene.run([&](MirvoInterface& mv, int) {
        mv.Clear(0x000000, 0, 0);
        for (size_t i = 0; i < sources.size(); ++i) {
            // A bitmap that shares the atlas's texture, as the frames of a sequence do.
            Bitmap view = sources[i].bitmap;
            const BitmapHardwareData rect = view.hw;
            view.name = const_cast<char*>("packed");
            view.pixels = nullptr;
            view.state = MV_BITMAP_READY;
            view.hw = atlas->hw;
            view.hw.u_left = rect.u_left;
            view.hw.v_top = rect.v_top;
            view.hw.u_right = rect.u_right;
            view.hw.v_bottom = rect.v_bottom;
            mv.DrawBitmap(&view, spots[i].x, spots[i].y);
        }
    });
    ASSERT_FALSE(image.empty());
    for (size_t i = 0; i < sources.size(); ++i) {
        const Source& source = sources[i];
        int32_t wrong = 0;
        for (int32_t y = 0; y < source.bitmap.height; ++y)
            for (int32_t x = 0; x < source.bitmap.width; ++x)
                wrong += image.at(int32_t(spots[i].x) + x, int32_t(spots[i].y) + y) != source.pixels[size_t(y) * source.bitmap.width + x];
        EXPECT_EQ(wrong, 0) << "bitmap " << i << " (" << source.bitmap.width << "x" << source.bitmap.height << ")";
        // Nothing of a neighbour in the atlas spills over the edges.
        const int32_t right = int32_t(spots[i].x) + source.bitmap.width;
        const int32_t below = int32_t(spots[i].y) + source.bitmap.height;
        ASSERT_LT(right, image.width);
        ASSERT_LT(below, image.height);
        EXPECT_EQ(image.at(right, int32_t(spots[i].y)), 0xFF000000u) << i;
        EXPECT_EQ(image.at(int32_t(spots[i].x), below), 0xFF000000u) << i;
    }
    EXPECT_TRUE(matches_golden(image, "atlas_rectangles"));
}

}  // namespace
}  // namespace mirvo::test::golden
