// Fonts with the atlas switch on: the glyph images packed into one texture that every
// glyph draws from, the lower-case letters a single-byte font lacks taken from its
// capitals (image, place and kerning), and the atlas rebuilt on a new renderer.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "../render/render_run.h"
#include "font/mft_format.h"
#include "image/pixel_buffer.h"
#include "mft_test_support.h"
#include "platform/core_context.h"

namespace mirvo::test {
namespace {

namespace stdfs = std::filesystem;

// A single-byte font of 256 glyphs: 'A' to 'E' have 2 x 3 images (each its own
// colour); 'A' kerns by 2 after 'B'; 'c' has an image of its own.
std::string capitals_font() {
    OwnedFont font;
    font.base = 14;
    font.height = 16;
    font.line_height = 20;
    font::reset_glyph_table(&font, 256);
    for (int i = 0; i < 256; ++i) {
        Glyph& glyph = font.glyphs[i];
        glyph.id = i;
        glyph.advance = int16_t(i == 'C' ? 5 : 3);
        glyph.kerning = static_cast<int8_t*>(std::calloc(256, 1));
        if (!((i >= 'A' && i <= 'E') || i == 'c')) continue;
        glyph.image.width = 2;
        glyph.image.height = 3;
        glyph.image.pixels = image::allocate_decoded_pixels(2, 3);
        std::memset(glyph.image.pixels, i, 2 * 3 * 4);
    }
    font.glyphs['A'].kerning['B'] = 2;
    const std::vector<uint8_t> bytes = font::mft_bytes(&font);
    return std::string(bytes.begin(), bytes.end());
}

// The switch is the core context's and outlives a run: on for one test only.
struct AtlasSwitch {
    AtlasSwitch() { platform::core_context().use_atlases = 1; }
    ~AtlasSwitch() { platform::core_context().use_atlases = 0; }
};

struct AtlasRun : RenderRun {
    AtlasRun() {
        harness.configure = [](ProgramInterface& prog) { prog.reference_counting = 1; };
        const auto path = harness.folder / "res" / "fonts" / "caps.mft";
        stdfs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << capitals_font();
        harness.on_init = [] {
            platform::core_context().use_atlases = 1;
            return true;
        };
    }
};

struct Seen {
    void* atlas_texture = nullptr;
    int32_t atlas_width = 0;
    std::set<void*> textures;  // of the glyph images with pixels
    std::set<float> lefts;
    float upper_d[4] = {}, lower_d[4] = {};
    int16_t lower_c_advance = 0;
    int8_t kerning_a_after_b = 0, kerning_after_b_before_a = 0;
};

Seen look(const Font* font) {
    Seen s;
    s.atlas_texture = font->atlas.hw.renderer_data;
    s.atlas_width = font->atlas.width;
    for (int i = 0; i < font->glyph_count; ++i) {
        const Bitmap& image = font->glyphs[i].image;
        if (image.pixels == nullptr) continue;
        s.textures.insert(image.hw.renderer_data);
        s.lefts.insert(image.hw.u_left);
    }
    const BitmapHardwareData& d = font->glyphs['D'].image.hw;
    const BitmapHardwareData& dl = font->glyphs['d'].image.hw;
    const float upper[4] = {d.u_left, d.v_top, d.u_right, d.v_bottom};
    const float lower[4] = {dl.u_left, dl.v_top, dl.u_right, dl.v_bottom};
    std::memcpy(s.upper_d, upper, sizeof upper);
    std::memcpy(s.lower_d, lower, sizeof lower);
    s.lower_c_advance = font->glyphs['c'].advance;
    s.kerning_a_after_b = font->glyphs['a'].kerning['B'];
    s.kerning_after_b_before_a = font->glyphs['A'].kerning['b'];
    return s;
}

TEST(FontAtlas, GlyphsDrawFromOnePackedTextureAndLowerCaseTakesTheCapitals) {
    AtlasSwitch on;
    AtlasRun run;
    Seen seen;
    run.run([&](int) {
        seen = look(run.harness.mv()->GetFont("fonts/caps.mft"));
        return false;
    });
    EXPECT_EQ(run.renderer.uploads, 1) << "one texture for the font";
    EXPECT_NE(seen.atlas_texture, nullptr);
    EXPECT_EQ(seen.atlas_width, 32);
    EXPECT_EQ(seen.textures, std::set<void*>{seen.atlas_texture});
    EXPECT_EQ(seen.lefts.size(), 6u) << "'A' to 'E' and 'c' each have a place";
    for (int i = 0; i < 4; ++i) EXPECT_EQ(seen.lower_d[i], seen.upper_d[i]) << "'d' is drawn from 'D'";
    EXPECT_EQ(seen.lower_c_advance, 3) << "'c' has its own image and keeps its glyph";
    EXPECT_EQ(seen.kerning_a_after_b, 2) << "'a' takes the kerning row of 'A'";
    EXPECT_EQ(seen.kerning_after_b_before_a, 2) << "'A' after 'b' kerns as after 'B'";
    EXPECT_EQ(run.renderer.frees, 1) << "freed once at shutdown";
    EXPECT_EQ(run.renderer.bad_frees, 0);
}

TEST(FontAtlas, TheAtlasReturnsWhenTheRendererIsRebuilt) {
    AtlasSwitch on;
    AtlasRun run;
    run.renderer.reset_answers = {false};  // the mode change rebuilds window and renderer
    Seen before, after;
    run.run([&](int frame) {
        Font* font = run.harness.mv()->GetFont("fonts/caps.mft");
        if (frame == 0) {
            before = look(font);
            ParameterBlock block = run.harness.program()->parameters;
            block.windowed = 0;
            run.harness.mv()->SetVideoMode(block);
        }
        after = look(font);
        return frame < 2;
    });
    EXPECT_EQ(run.renderer.uploads, 2) << "the atlas again on the new renderer";
    EXPECT_EQ(run.renderer.frees, 2);
    EXPECT_EQ(run.renderer.bad_frees, 0);
    EXPECT_EQ(after.textures, std::set<void*>{after.atlas_texture});
    for (int i = 0; i < 4; ++i) EXPECT_EQ(after.lower_d[i], after.upper_d[i]);
}

}  // namespace
}  // namespace mirvo::test
