// Text on the real software renderer against golden images: an alignment grid,
// markup (colours, an inline image, an escaped bar, wrapping), and scaled and turned
// text with a UTF-8 line. The glyphs are rendered from the shared DejaVu Sans, each
// glyph image a bitmap of the scene. MIRVO_UPDATE_GOLDEN=1 writes the pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "font/font_memory.h"
#include "font/text_markup.h"
#include "font/ttf_render.h"
#include "golden_scene.h"

namespace mirvo::test::golden {
namespace {

// Drawn on the software renderer and compared with the images in render/golden/.
const SceneRenderer kSoftRenderer{"ri_soft", RI_SOFT_LIBRARY, nullptr};
testing::AssertionResult matches_golden(const Image& image, const std::string& name) {
    return test::matches_golden(image, name, {MIRVO_GOLDEN_DIR, MIRVO_GOLDEN_OUTPUT_DIR});
}

namespace stdfs = std::filesystem;

std::string dejavu() {
    const std::string root = MIRVO_SHARED_TESTDATA;
    return root.empty() ? root : root + "/fonts/DejaVuSans.ttf";
}

// A font of the given glyph ids rendered at 14 pixels, each glyph image a bitmap of
// the scene; `attach` gives the glyphs their textures once the renderer has them.
class SceneFont {
  public:
    SceneFont(SceneRun& scene, bool utf8, const std::vector<int32_t>& ids) {
        font_.utf8 = utf8;
        font_.scale = 1.0f;
        font_.name = strdup(utf8 ? "utf8 scene font" : "scene font");
        font::reset_glyph_table(&font_, static_cast<int32_t>(ids.size()));
        for (size_t i = 0; i < ids.size(); ++i) font_.glyphs[i].id = ids[i];
        ok_ = font::render_ttf_glyphs(&font_, dejavu().c_str(), 14, 14, "");
        int32_t tallest = 0;
        bitmaps_.resize(ids.size(), nullptr);
        for (size_t i = 0; i < ids.size(); ++i) {
            Glyph& g = font_.glyphs[i];
            if (ids[i] < 32 || (!utf8 && i >= 127)) g.image.width = 0;  // control characters
            if (g.image.pixels == nullptr || g.image.width == 0) continue;
            tallest = std::max(tallest, g.image.height + g.y_offset);
            // The renderer's pixels are white with coverage alpha, the same bytes in
            // either order; the scene wants them as 0xAARRGGBB.
            std::vector<uint32_t> pixels(g.image.pixels,
                                         g.image.pixels + size_t(g.image.width) * g.image.height);
            bitmaps_[i] = scene.add_bitmap("glyph " + std::to_string(ids[i]), g.image.width,
                                           g.image.height, std::move(pixels));
        }
        font_.height = tallest;
        font_.base = tallest - 2;
        font_.line_height = tallest + 1;
    }
    ~SceneFont() { font::free_font(&font_); }

    bool ok() const { return ok_; }
    Font* get() { return &font_; }
    void attach() {
        for (size_t i = 0; i < bitmaps_.size(); ++i)
            if (bitmaps_[i] != nullptr) font_.glyphs[i].image.hw = bitmaps_[i]->hw;
    }

  private:
    Font font_{};
    std::vector<Bitmap*> bitmaps_;
    bool ok_ = false;
};

std::vector<int32_t> byte_ids() {
    std::vector<int32_t> ids(256);
    for (int32_t i = 0; i < 256; ++i) ids[i] = i < 127 ? i : 0;  // no glyphs above ASCII
    return ids;
}

// ASCII, the Finnish and Greek letters of the scene.
std::vector<int32_t> utf8_ids() {
    std::vector<int32_t> ids;
    for (int32_t c = 32; c < 127; ++c) ids.push_back(c);
    for (int32_t c : {0xE4, 0xF6, 0xC4, 0xD6}) ids.push_back(c);
    for (int32_t c = 0x391; c <= 0x3C9; ++c) ids.push_back(c);
    return ids;
}

#define REQUIRE_DEJAVU()                                                                   \
    do {                                                                                   \
        if (dejavu().empty() || !stdfs::exists(dejavu())) GTEST_SKIP() << "no test fonts"; \
    } while (0)

Bitmap* g_star = nullptr;
Bitmap* star_lookup(const char* name) {
    return std::string(name) == "star" ? g_star : nullptr;
}

// 10 x 10 yellow diamond with an orange rim.
std::vector<uint32_t> star() {
    std::vector<uint32_t> pixels(100);
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 10; ++x) {
            const int d = std::abs(2 * x - 9) + std::abs(2 * y - 9);
            pixels[size_t(y) * 10 + x] =
                d <= 7 ? argb(255, 255, 230, 40) : (d <= 10 ? argb(255, 255, 120, 0) : 0);
        }
    return pixels;
}

// The share of the picture's pixels for which `is` holds.
template <typename Test>
int count_pixels(const Image& image, Test is) {
    return static_cast<int>(std::count_if(image.pixels.begin(), image.pixels.end(), is));
}
bool reddish(uint32_t p) {
    return (p >> 16 & 255) > 160 && (p >> 8 & 255) < 110 && (p & 255) < 110;
}

TEST(TextGolden, AlignmentGrid) {
    REQUIRE_DEJAVU();
    SceneRun scene(240, 160, kSoftRenderer);
    SceneFont text(scene, false, byte_ids());
    ASSERT_TRUE(text.ok());
    const Image image = scene.run([&](MirvoInterface& mv, int) {
        text.attach();
        mv.Clear(0x202830, 0, 0);
        const float xs[3] = {40, 120, 200}, ys[3] = {30, 80, 130};
        const int horizontal[3] = {0, 8, 1}, vertical[3] = {0, 4, 2};
        mv.SetTextWrapWidth(0);
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column) {
                mv.SetColor(1, 0.3f, 0.3f);  // the anchor
                mv.FillRect(xs[column] - 3, ys[row], 7, 1);
                mv.FillRect(xs[column], ys[row] - 3, 1, 7);
                mv.SetColor(1, 1, 1);
                mv.SetTextAlignment(horizontal[column] | vertical[row]);
                mv.DrawText(text.get(), xs[column], ys[row], "Ag%d\nline", row * 3 + column);
            }
        mv.SetTextAlignment(0);
    });
    EXPECT_TRUE(matches_golden(image, "text_alignment"));
}

TEST(TextGolden, Markup) {
    REQUIRE_DEJAVU();
    SceneRun scene(240, 160, kSoftRenderer);
    SceneFont text(scene, false, byte_ids());
    ASSERT_TRUE(text.ok());
    g_star = scene.add_bitmap("star", 10, 10, star());
    font::set_image_lookup(&star_lookup);
    const Image image = scene.run([&](MirvoInterface& mv, int) {
        text.attach();
        mv.Clear(0x202830, 0, 0);
        mv.SetTextWrapWidth(220);
        mv.DrawText(text.get(), 10, 8,
                    "Plain, |ff4040|red, |40ff40|green and |4080ff80|half blue|ffffffff| text "
                    "wraps at 220 with a |i 'star'| star, a |i 'star' scale=2 color=#80ffff| "
                    "big cyan star and 50||50 bars.");
        mv.SetColor(1, 1, 1);
        mv.SetTextAlignment(8);
        mv.DrawText(text.get(), 120, 120, "|ffd040|Centred |i 'star' angle=45| line");
        mv.SetTextAlignment(0);
    });
    font::set_image_lookup(nullptr);
    EXPECT_GT(count_pixels(image, reddish), 20) << "the red words";
    EXPECT_TRUE(matches_golden(image, "text_markup"));
}

TEST(TextGolden, ScaleAngleAndUtf8) {
    REQUIRE_DEJAVU();
    SceneRun scene(240, 160, kSoftRenderer);
    SceneFont text(scene, false, byte_ids());
    SceneFont letters(scene, true, utf8_ids());
    ASSERT_TRUE(text.ok() && letters.ok());
    const Image image = scene.run([&](MirvoInterface& mv, int) {
        text.attach();
        letters.attach();
        mv.Clear(0x202830, 0, 0);
        mv.SetTextWrapWidth(0);
        mv.SetTextTransform(2, 2, 0);
        mv.DrawText(text.get(), 8, 6, "|ffe080|Twice");
        mv.SetTextTransform(1, 3, 0);
        mv.DrawText(text.get(), 150, 4, "|80c0ff|Tall");
        mv.SetTextTransform(1.5f, 1.5f, 0.4f);
        mv.DrawText(text.get(), 30, 56, "|ffffff|Turned |ff6060|a bit");
        mv.SetTextTransform(1, 1, 0);
        mv.SetTextAlignment(8);
        mv.DrawText(letters.get(), 120, 136, "|ffffff|Hyv\u00e4\u00e4 p\u00e4iv\u00e4\u00e4 - "
                                             "\u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1");
        mv.SetTextAlignment(0);
    });
    EXPECT_TRUE(matches_golden(image, "text_scale_angle"));
}

}  // namespace
}  // namespace mirvo::test::golden
