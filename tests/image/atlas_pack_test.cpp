// Atlas packing: the row layout (row breaks, rows as high as the tallest bitmap,
// 2-pixel gaps), the size search and its limits, the pixels and texture rectangles
// of a packed atlas, and the tolerant pixel comparison.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "image/atlas_pack.h"
#include "image/pixels_match.h"
#include "message_capture.h"

namespace mirvo::test {
namespace {

struct Size {
    int32_t width, height;
};

// Records of the given sizes without pixels: the layout reads their sizes only.
std::vector<Bitmap> records(const std::vector<Size>& sizes) {
    std::vector<Bitmap> list(sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i) {
        list[i] = Bitmap{};
        list[i].width = sizes[i].width;
        list[i].height = sizes[i].height;
    }
    return list;
}

// The pointers point into `list`'s buffer, so `list` must not grow or be destroyed while they are
// in use.
std::vector<Bitmap*> pointers(std::vector<Bitmap>& list) {
    std::vector<Bitmap*> result;
    for (Bitmap& bitmap : list) result.push_back(&bitmap);
    return result;
}

std::vector<Size> repeated(Size size, int count) { return std::vector<Size>(size_t(count), size); }

// Worked example for the first case: a 30x30 bitmap takes 32 pixels of row with its gap, so x runs
// 2, 34, 66. The next would start at 98 and end at 128, past 126 (the width less the right gap),
// so the row breaks there. Rows then step by 32 in y: 2, 34, 66, 98.
TEST(AtlasLayout, RowsInAGivenSize) {
    struct Case {
        const char* what;
        std::vector<Size> sizes;
        int32_t width, height;
        bool fits;
        std::vector<std::pair<int32_t, int32_t>> places;
    } cases[] = {
        {"ten 30x30 in rows of three", repeated({30, 30}, 10), 128, 256, true,
         {{2, 2}, {34, 2}, {66, 2}, {2, 34}, {34, 34}, {66, 34}, {2, 66}, {34, 66}, {66, 66}, {2, 98}}},
        {"the row breaks where the next one and its gap would pass the edge", {{30, 5}, {20, 30}, {10, 10}},
         64, 128, true, {{2, 2}, {34, 2}, {2, 34}}},
        {"a bitmap that ends exactly 2 pixels from the edge stays in the row", {{28, 4}, {30, 4}}, 64, 32, true,
         {{2, 2}, {32, 2}}},
        {"every row is as high as the tallest bitmap of the whole list", {{60, 2}, {60, 2}, {4, 20}}, 64, 68,
         true, {{2, 2}, {2, 24}, {2, 46}}},
        {"the last row must end 2 pixels above the bottom", {{60, 2}, {60, 2}, {4, 20}}, 64, 67, false, {}},
        {"a bitmap wider than the width less both gaps", {{61, 1}}, 64, 64, false, {}},
    };
    // Each case builds its own records, so the places that fit_rows writes never carry over
    // between cases.
    for (const Case& c : cases) {
        std::vector<Bitmap> list = records(c.sizes);
        std::vector<Bitmap*> list_pointers = pointers(list);
        std::vector<image::AtlasPlace> places;
        // fit_rows returns whether the whole list fits in exactly this width and height, and fills
        // one place per bitmap, in list order.
        EXPECT_EQ(image::fit_rows(list_pointers.data(), int32_t(list.size()), c.width, c.height, &places), c.fits)
            << c.what;
        // When the list does not fit, nothing is asserted about `places`; only the refusal counts.
        if (!c.fits) continue;
        ASSERT_EQ(places.size(), c.places.size()) << c.what;
        for (size_t i = 0; i < places.size(); ++i) {
            EXPECT_EQ(places[i].x, c.places[i].first) << c.what << ", bitmap " << i;
            EXPECT_EQ(places[i].y, c.places[i].second) << c.what << ", bitmap " << i;
        }
    }
}

// 1021 plus the two 2-pixel gaps is 1025, one past 1024. 4092 plus 4 is exactly 4096, while 4093
// is one past it. Two 1500x1500 bitmaps cover 4,500,000 pixels, more than the 4,194,304 of
// 2048x2048.
TEST(AtlasLayout, TheSizeSearchTakesTheSmallestAreaAndStopsAtItsLimits) {
    struct Case {
        const char* what;
        std::vector<Size> sizes;
        int32_t width, height;  // 0 x 0: no size holds them
    } cases[] = {
        // 128x256, 256x128 and 512x64 have the smallest area that holds them; the
        // squarer two tie, and the last one the search meets is kept.
        {"ten 30x30", repeated({30, 30}, 10), 128, 256},
        {"a 16x8 bitmap", {{16, 8}}, 32, 32},
        {"1000x20 leaves 2 pixels on each side of 1024x32", {{1000, 20}}, 1024, 32},
        {"1021x10 passes 1024 and goes to the second pass", {{1021, 10}}, 2048, 64},
        {"4092 wide fits the widest atlas", {{4092, 10}}, 4096, 128},
        {"4093 wide fits no atlas", {{4093, 10}}, 0, 0},
        {"two 1500x1500 pass the area of 2048x2048", repeated({1500, 1500}, 2), 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<Bitmap> list = records(c.sizes);
        std::vector<Bitmap*> list_pointers = pointers(list);
        const image::AtlasLayout layout = image::choose_atlas_layout(list_pointers.data(), int32_t(list.size()));
        EXPECT_EQ(layout.width, c.width) << c.what;
        EXPECT_EQ(layout.height, c.height) << c.what;
    }
}

// A bitmap whose every pixel is different from the others': (index, x, y, 255).
struct PatternBitmap : Bitmap {
    // `pixels` points into this vector's buffer, so the vector holds the pixels the bitmap shows.
    std::vector<uint32_t> storage;
    PatternBitmap(int32_t w, int32_t h, uint8_t index) : Bitmap{} {
        width = pixel_width = w;
        height = pixel_height = h;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                storage.push_back(uint32_t(index) | uint32_t(x) << 8 | uint32_t(y) << 16 | 0xFF000000u);
        pixels = storage.data();
        flags = MV_BITMAP_HAS_ALPHA;
    }
};

// Frees the pixels and name that MVI_PackBitmaps gives the atlas. Freeing nullptr does nothing, so
// a refused pack, which leaves pixels null, is also released without harm.
struct OwnedAtlas : Bitmap {
    OwnedAtlas() : Bitmap{} {}
    ~OwnedAtlas() {
        std::free(pixels);
        std::free(name);
    }
};

TEST(AtlasPack, CopiesEveryPixelToItsRectangleAndLeavesTheRestTransparent) {
    MessageCapture messages;
    std::vector<PatternBitmap> sources;
    sources.emplace_back(16, 8, 1);
    sources.emplace_back(5, 12, 2);
    sources.emplace_back(30, 3, 3);
    sources.emplace_back(1, 1, 4);
    std::vector<Bitmap*> list;
    for (PatternBitmap& source : sources) list.push_back(&source);
    OwnedAtlas atlas;
    // These four sizes (16x8, 5x12, 30x3 and 1x1) pack into 64x32, which the next assertions and
    // the logged message check.
    ASSERT_TRUE(image::MVI_PackBitmaps(&atlas, list.data(), int32_t(list.size())));
    EXPECT_STREQ(atlas.name, "atlas");
    EXPECT_EQ(atlas.pack_mode, 3);
    EXPECT_EQ(atlas.state, MV_BITMAP_CREATED);
    ASSERT_EQ(atlas.width, 64);
    ASSERT_EQ(atlas.height, 32);
    EXPECT_TRUE(messages.said("Successfully packed 4 bitmaps into 64x32 atlas."));
    // Marks every atlas pixel that some source covers, so the loop at the end can require that all
    // other pixels are 0.
    std::vector<bool> covered(size_t(atlas.width) * atlas.height, false);
    for (const PatternBitmap& source : sources) {
        // Converts the texture rectangle back to pixels. For example, u_left of 2/32 in a 32-wide
        // atlas gives column 2.
        const int32_t left = int32_t(source.hw.u_left * atlas.width);
        const int32_t top = int32_t(source.hw.v_top * atlas.height);
        // The rectangle must span exactly the bitmap's own size; one pixel more or less would
        // sample a gap or cut the bitmap.
        EXPECT_EQ(source.hw.u_right * atlas.width, float(left + source.width));
        EXPECT_EQ(source.hw.v_bottom * atlas.height, float(top + source.height));
        for (int32_t y = 0; y < source.height; ++y)
            for (int32_t x = 0; x < source.width; ++x) {
                const size_t at = size_t(top + y) * atlas.width + size_t(left + x);
                EXPECT_EQ(atlas.pixels[at], source.storage[size_t(y) * source.width + x]);
                covered[at] = true;
            }
    }
    for (size_t i = 0; i < covered.size(); ++i) {
        if (!covered[i]) {
            ASSERT_EQ(atlas.pixels[i], 0u) << "gap pixel " << i;
        }
    }
}

// The 16x8 bitmap sits at (2,2) in a 32x32 atlas, so u runs from 2/32 to 18/32 and v from 2/32 to
// 10/32.
TEST(AtlasPack, TheTextureRectangleOfASingleBitmap) {
    PatternBitmap bitmap(16, 8, 1);
    Bitmap* list[] = {&bitmap};
    OwnedAtlas atlas;
    ASSERT_TRUE(image::MVI_PackBitmaps(&atlas, list, 1));
    EXPECT_EQ(atlas.width, 32);
    EXPECT_EQ(atlas.height, 32);
    EXPECT_FLOAT_EQ(bitmap.hw.u_left, 2.0f / 32);
    EXPECT_FLOAT_EQ(bitmap.hw.v_top, 2.0f / 32);
    EXPECT_FLOAT_EQ(bitmap.hw.u_right, 18.0f / 32);
    EXPECT_FLOAT_EQ(bitmap.hw.v_bottom, 10.0f / 32);
}

TEST(AtlasPack, RefusesAnEmptyListAndAListNoAtlasHolds) {
    MessageCapture messages;
    OwnedAtlas atlas;
    // An empty list is refused with a warning instead of producing a zero-sized atlas.
    EXPECT_FALSE(image::MVI_PackBitmaps(&atlas, nullptr, 0));
    EXPECT_TRUE(messages.said("WARNING: Failed to tile 0 bitmaps into any atlas."));
    std::vector<Bitmap> wide = records({{4093, 7}});
    Bitmap* list[] = {&wide[0]};
    // At 4093 wide, no width up to 4096 leaves both 2-pixel gaps, so the size search finds
    // nothing.
    EXPECT_FALSE(image::MVI_PackBitmaps(&atlas, list, 1));
    EXPECT_TRUE(messages.said(
        "MVI_PackBitmaps unable to find large enough atlas size for 1 bitmaps (first bm size 4093x7). All "
        "bitmaps need to fit into 1024x1024 atlas for 100% cross-platform compatibility."));
    // A refused pack leaves the atlas without pixels, so nothing half-made is handed back.
    EXPECT_EQ(atlas.pixels, nullptr);
}

TEST(PixelsMatch, EqualWithinTheToleranceAndNotOneStepPastIt) {
    MessageCapture messages;
    PatternBitmap a(4, 3, 9), b(4, 3, 9);
    // Pixel 5 of a 4-wide bitmap is x=1, y=1, and only b's copy of it is changed, so a and b
    // differ in one byte.
    auto* byte = reinterpret_cast<uint8_t*>(b.storage.data()) + 4 * 5;  // the index byte, 9
    const uint8_t original = *byte;
    struct Case {
        int difference;
        float tolerance;
        bool match;
    } cases[] = {
        {0, image::kFrameMatchTolerance, true}, {3, image::kFrameMatchTolerance, true},
        {-3, image::kFrameMatchTolerance, true}, {4, image::kFrameMatchTolerance, false},
        {4, 1.0f, true},  // a tolerance of 1 takes anything of the same size
    };
    for (const Case& c : cases) {
        *byte = uint8_t(original + c.difference);
        // Cleared per case, so the check of the logged total sees only this comparison's output.
        messages.clear();
        EXPECT_EQ(image::BitmapPixelsMatch(&a, &b, c.tolerance), c.match) << c.difference;
        if (c.difference == 3) {
            EXPECT_TRUE(messages.said("Total difference is 2 units"));
        }
    }
}

// Each of these comparisons is refused even at a tolerance of 1, which otherwise accepts any two
// bitmaps of the same size.
TEST(PixelsMatch, DifferentSizesAndMissingPixelsNeverMatch) {
    MessageCapture messages;
    PatternBitmap a(4, 3, 1), taller(4, 4, 1), wider(5, 3, 1);
    EXPECT_FALSE(image::BitmapPixelsMatch(&a, &taller, 1.0f));
    EXPECT_FALSE(image::BitmapPixelsMatch(&a, &wider, 1.0f));
    PatternBitmap drawn_larger(4, 3, 1);
    // `pixel_width` stays 4, so only the drawn `width` differs; this shows that the drawn size is
    // compared too, not just the stored pixels.
    drawn_larger.width = 8;  // the same pixels drawn at another size
    EXPECT_FALSE(image::BitmapPixelsMatch(&a, &drawn_larger, 1.0f));
    Bitmap empty{};
    EXPECT_FALSE(image::BitmapPixelsMatch(&a, &empty, 1.0f));
    // A null bitmap is refused and logs the bad-parameter message checked next.
    EXPECT_FALSE(image::BitmapPixelsMatch(nullptr, &a, 1.0f));
    EXPECT_TRUE(messages.said("BitmapPixelsMatch got bad parameters."));
}

}  // namespace
}  // namespace mirvo::test
