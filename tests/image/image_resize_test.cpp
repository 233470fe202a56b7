// Resampling on small bitmaps checked by hand: the copy at the same size, the area
// average when shrinking by more than 1.5 (colours from visible samples only),
// bilinear weights otherwise, the colour bleed, and sizes that are refused.
#include <gtest/gtest.h>

#include <map>

#include "image/colour_bleed.h"
#include "image/image_resize.h"
#include "image_test_support.h"
#include "message_capture.h"

namespace mirvo::test {
namespace {

using image::PixelOrder;
constexpr PixelOrder kOrder = PixelOrder::Rgba;  // channels are treated alike

Rgba grey(int level) { return Rgba{uint8_t(level), uint8_t(level), uint8_t(level), 255}; }

TEST(ImageResize, SameSizeCopiesAndStrongShrinkAveragesTheArea) {
    OwnedBitmap source;
    const int levels[4] = {0, 100, 200, 240};
    fill_bitmap(source, 4, 1, kOrder, [&](int x, int) { return grey(levels[x]); });
    OwnedBitmap copy;
    ASSERT_TRUE(image::MVI_CreateImageResized(&copy, &source, 4, 1));
    for (int x = 0; x < 4; ++x) EXPECT_EQ(pixel_at(copy, x, 0, kOrder), grey(levels[x]));

    // Ratio 2: target pixel 0 averages samples at 0, 1, 2 (0, 100, 200); pixel 1 at
    // 2, 3, 4 where 4 repeats the edge (200, 240, 240).
    OwnedBitmap half;
    ASSERT_TRUE(image::MVI_CreateImageResized(&half, &source, 2, 1));
    EXPECT_EQ(half.width, 2);
    EXPECT_EQ(half.pixel_width, 2);
    EXPECT_LE(channel_distance(pixel_at(half, 0, 0, kOrder), grey(100)), 1) << pixel_at(half, 0, 0, kOrder);
    EXPECT_LE(channel_distance(pixel_at(half, 1, 0, kOrder), grey(226)), 1) << pixel_at(half, 1, 0, kOrder);
}

TEST(ImageResize, MildScalingInterpolatesWithElevenBitWeights) {
    OwnedBitmap source;
    fill_bitmap(source, 2, 1, kOrder, [](int x, int) { return grey(x == 0 ? 0 : 255); });
    // 2 -> 3: positions 0, 2/3 and 4/3; weight trunc(2/3 * 2048) = 1365 gives
    // 255 * 1365 / 2048 = 169; the last samples the edge pixel and its repeat.
    OwnedBitmap wide;
    ASSERT_TRUE(image::MVI_CreateImageResized(&wide, &source, 3, 1));
    EXPECT_EQ(pixel_at(wide, 0, 0, kOrder), grey(0));
    EXPECT_EQ(pixel_at(wide, 1, 0, kOrder), grey(169));
    EXPECT_EQ(pixel_at(wide, 2, 0, kOrder), grey(255));
}

TEST(ImageResize, TransparentHalfKeepsTheColourAndAveragesOnlyAlpha) {
    OwnedBitmap source;
    fill_bitmap(source, 8, 1, kOrder, [](int x, int) { return x < 4 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 0, 0}; });
    source.flags = MV_BITMAP_HAS_ALPHA;
    OwnedBitmap half;
    ASSERT_TRUE(image::MVI_CreateImageResized(&half, &source, 4, 1));
    EXPECT_TRUE(half.flags & MV_BITMAP_HAS_ALPHA);
    // The source was bled: the first transparent pixel took the red of its neighbour.
    EXPECT_EQ(pixel_at(source, 4, 0, kOrder), (Rgba{255, 0, 0, 0}));
    EXPECT_EQ(pixel_at(source, 5, 0, kOrder), (Rgba{0, 0, 0, 0}));
    // Pixel 1 covers samples 2, 3, 4 on row 0 and their row below the edge, which
    // counts as transparent: colour from the visible ones only (pure red), alpha 2/6.
    const Rgba boundary = pixel_at(half, 1, 0, kOrder);
    EXPECT_EQ(boundary.r, 255);
    EXPECT_EQ(boundary.g, 0);
    EXPECT_NEAR(boundary.a, 85, 1);
    EXPECT_NEAR(pixel_at(half, 0, 0, kOrder).a, 127, 1);
    // Fully transparent output takes its neighbour's colour through the final bleed.
    EXPECT_EQ(pixel_at(half, 2, 0, kOrder).a, 0);
    EXPECT_EQ(pixel_at(half, 2, 0, kOrder).r, 255);
}

TEST(ImageResize, RefusedArgumentsLeaveTheTargetAlone) {
    OwnedBitmap source;
    fill_bitmap(source, 2, 2, kOrder, [](int, int) { return grey(7); });
    OwnedBitmap target;
    fill_bitmap(target, 1, 1, kOrder, [](int, int) { return grey(9); });
    uint32_t* before = target.pixels;
    for (auto [w, h] : {std::pair{0, 4}, {65535, 4}, {4, 0}, {4, 65535}, {-1, 1}}) {
        EXPECT_FALSE(image::MVI_CreateImageResized(&target, &source, w, h)) << w << "x" << h;
        EXPECT_EQ(target.pixels, before);
        EXPECT_EQ(target.width, 1);
    }
    // Sizes inside 1 ... 65534 whose pixel count passes the decoders' cap (2^28).
    MessageCapture messages;
    for (auto [w, h] : {std::pair{65534, 65534}, {16385, 16384}}) {
        EXPECT_FALSE(image::MVI_CreateImageResized(&target, &source, w, h)) << w << "x" << h;
        EXPECT_EQ(target.pixels, before);
        EXPECT_TRUE(messages.said("MVI_CreateImageResized: " + std::to_string(w) + "x" + std::to_string(h) +
                                  " for '(null)' is more than 268435456 pixels; not resized."))
            << ::testing::PrintToString(messages.all());
    }
    ASSERT_TRUE(image::MVI_CreateImageResized(&target, &source, 16384, 1));
    OwnedBitmap empty;
    EXPECT_FALSE(image::MVI_CreateImageResized(&target, &empty, 2, 2));
    EXPECT_FALSE(image::MVI_CreateImageResized(nullptr, &source, 2, 2));
    EXPECT_FALSE(image::MVI_CreateImageResized(&target, nullptr, 2, 2));
    // Into itself: the old pixels are read before they are freed.
    ASSERT_TRUE(image::MVI_CreateImageResized(&source, &source, 3, 3));
    EXPECT_EQ(pixel_at(source, 1, 1, kOrder), grey(7));
}

TEST(ColourBleed, TransparentPixelsTakeTheLastVisibleNeighbourInOrder) {
    // 3 x 3, centre transparent; neighbours above (1), right (2), below (3), left (4).
    OwnedBitmap bitmap;
    fill_bitmap(bitmap, 3, 3, kOrder, [](int, int) { return Rgba{0, 0, 0, 0}; });
    bitmap.flags = MV_BITMAP_HAS_ALPHA;
    struct Case {
        std::vector<std::pair<int, int>> visible;  // (x, y) of visible neighbours
        uint8_t expected_red;
    } cases[] = {
        {{{1, 0}}, 1}, {{{1, 0}, {2, 1}}, 2}, {{{1, 0}, {2, 1}, {1, 2}}, 3},
        {{{1, 0}, {2, 1}, {1, 2}, {0, 1}}, 4}, {{}, 0},
    };
    const std::map<std::pair<int, int>, uint8_t> reds = {{{1, 0}, 1}, {{2, 1}, 2}, {{1, 2}, 3}, {{0, 1}, 4}};
    for (const Case& c : cases) {
        fill_bitmap(bitmap, 3, 3, kOrder, [](int, int) { return Rgba{0, 0, 0, 0}; });
        for (auto at : c.visible) set_pixel(bitmap, at.first, at.second, Rgba{reds.at(at), 9, 9, 255}, kOrder);
        image::colour_bleed(&bitmap);
        const Rgba centre = pixel_at(bitmap, 1, 1, kOrder);
        EXPECT_EQ(centre.r, c.expected_red);
        EXPECT_EQ(centre.a, 0);
    }
    bitmap.flags = 0;
    EXPECT_EQ(image::colour_bleed(&bitmap), 0) << "no alpha channel, nothing to do";
}

}  // namespace
}  // namespace mirvo::test
