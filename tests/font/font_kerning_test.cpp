// The pieces of font generation that need no core: the kerning distance between
// two glyph images, the UTF-8 reading of texts and the word lists of descriptions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "font/font_words.h"
#include "font/kerning.h"
#include "font/utf8_decode.h"
#include "mft_test_support.h"

namespace mirvo::test {
namespace {

// A glyph from rows of text: '#' is solid (alpha 255), '+' faint (alpha 100), '.' empty.
struct GlyphImage : Glyph {
    GlyphImage(std::vector<std::string> rows, int16_t y) : Glyph{} {
        y_offset = y;
        image.width = int32_t(rows[0].size());
        image.height = int32_t(rows.size());
        image.pixels = static_cast<uint32_t*>(std::calloc(size_t(image.width) * image.height, 4));
        auto* p = reinterpret_cast<uint8_t*>(image.pixels);
        for (const auto& row : rows)
            for (char c : row) p[3] = c == '#' ? 255 : c == '+' ? 100 : 0, p += 4;
    }
    ~GlyphImage() { std::free(image.pixels); }
};

TEST(Kerning, DistanceIsTheNarrowestGapOverSharedRows) {
    struct Case {
        const char* what;
        std::vector<std::string> prev;
        int16_t prev_y;
        std::vector<std::string> cur;
        int16_t cur_y;
        int32_t distance;
    } cases[] = {
        {"solid edges touch", {"####", "####"}, 0, {"####", "####"}, 0, 0},
        {"slopes: A then V", {"#...", "##..", "###."}, 0, {"#...", ".#..", "..#."}, 0, -3},
        {"gaps add over one row", {"##..", "###."}, 0, {"..##", ".###"}, 0, -2},
        {"never more than the narrower width less one", {"#....."}, 0, {"......", "...#.."}, 0, -5},
        {"rows only one glyph has do not count as overlap", {"...#"}, 0, {"#...", "...#"}, 1, -3},
    };
    for (const auto& c : cases) {
        GlyphImage prev(c.prev, c.prev_y), cur(c.cur, c.cur_y);
        EXPECT_EQ(font::kerning_distance(prev, cur, 0.75), c.distance) << c.what;
    }
    GlyphImage a({"..#+"}, 0), b({"+#.."}, 0);
    EXPECT_EQ(font::kerning_distance(a, b, 0.75), -2) << "a faint pixel below the threshold is a gap";
    EXPECT_EQ(font::kerning_distance(a, b, 0.3), 0) << "and solid above it";
}

TEST(Kerning, PairsWithSpacesDashesOrUnderscoresAreNotKerned) {
    OwnedFont font;
    ASSERT_TRUE(font::reset_glyph_table(&font, 256));
    GlyphImage left({"#..."}, 0), right({"...#"}, 0);
    for (int id : {'A', 'V', ' ', '-', '_'}) {
        Glyph& g = font.glyphs[id];
        g.image = (id == 'A' || id == ' ') ? left.image : right.image;
        g.kerning = static_cast<int8_t*>(std::calloc(256, 1));
    }
    font::determine_kern_pairs(&font, 0, 0.75);
    EXPECT_EQ(font.glyphs['V'].kerning['A'], -3);
    EXPECT_EQ(font.glyphs['V'].kerning[' '], 0);
    EXPECT_EQ(font.glyphs['-'].kerning['A'], 0);
    EXPECT_EQ(font.glyphs['_'].kerning['A'], 0);
    for (int id : {'A', 'V', ' ', '-', '_'}) {
        std::free(font.glyphs[id].kerning);
        font.glyphs[id].kerning = nullptr;
        font.glyphs[id].image.pixels = nullptr;  // owned by the images above
    }
}

TEST(Kerning, DistancesPastASignedByteAreClampedNotWrapped) {
    // Wide glyphs at a large size: 'A' solid only at its left end, 'V' only at its
    // right end, 200 pixels each; with the padding the totals pass -128 and 127.
    OwnedFont font;
    ASSERT_TRUE(font::reset_glyph_table(&font, 256));
    const std::string left = "#" + std::string(199, '.'), right = std::string(199, '.') + "#";
    GlyphImage a({left}, 0), v({right}, 0);
    for (int id : {'A', 'V'}) {
        Glyph& g = font.glyphs[id];
        g.image = id == 'A' ? a.image : v.image;
        g.kerning = static_cast<int8_t*>(std::calloc(256, 1));
    }
    struct Case {
        int32_t padding;
        int8_t v_after_a;  // distance -199 plus the padding, in a signed byte
    } cases[] = {{36, -128}, {0, -128}, {199 + 127, 127}, {199 + 200, 127}, {199 - 5, -5}};
    for (const Case& c : cases) {
        font::determine_kern_pairs(&font, c.padding, 0.75);
        EXPECT_EQ(font.glyphs['V'].kerning['A'], c.v_after_a) << c.padding;
    }
    for (int id : {'A', 'V'}) {
        std::free(font.glyphs[id].kerning);
        font.glyphs[id].kerning = nullptr;
        font.glyphs[id].image.pixels = nullptr;
    }
}

TEST(Utf8, TextsDecodeAsDrawingReadsThem) {
    const std::pair<std::string, std::vector<uint32_t>> cases[] = {
        {"Aä", {0x41, 0xE4}},
        {"Ωж€", {0x3A9, 0x436, 0x20AC}},
        {"\xF0\x9F\x98\x80", {0x1F600}},
        {"\x80x", {0x80, 'x'}},      // a stray continuation byte is its own value
        {"a\xE2\x82", {'a'}},        // cut short by the end
    };
    for (const auto& [text, codes] : cases) EXPECT_EQ(font::decode_utf8(text), codes) << text;
    EXPECT_EQ(font::single_utf8_character("€"), 0x20ACu);
    EXPECT_EQ(font::single_utf8_character(""), 0u);
    EXPECT_EQ(font::single_utf8_character("ab"), 0u);
    EXPECT_EQ(font::single_utf8_character("\xE2\x82"), 0u);
    EXPECT_EQ(font::single_utf8_character("\xE2\x41\x41"), 0u);
}

TEST(FontWords, WordsStandBetweenBlanksCommasAndSemicolons) {
    EXPECT_TRUE(font::has_word("BOLD", "BOLD"));
    EXPECT_TRUE(font::has_word("ITALIC, BOLD", "BOLD"));
    EXPECT_TRUE(font::has_word("X;DISABLE_AUTOKERN;Y", "DISABLE_AUTOKERN"));
    EXPECT_FALSE(font::has_word("BOLDER", "BOLD"));
    EXPECT_FALSE(font::has_word("SEMIBOLD", "BOLD"));
    EXPECT_FALSE(font::has_word(nullptr, "BOLD"));
}

}  // namespace
}  // namespace mirvo::test
