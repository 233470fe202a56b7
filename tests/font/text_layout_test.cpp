// Text layout and measuring with hand-made fonts of known advances and kerning:
// line breaking tables for single-byte and UTF-8 fonts, markup taking its room,
// measured sizes, UTF-8 decoding and bad input.
#include <cmath>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "font/text.h"
#include "font/text_layout.h"
#include "font/text_markup.h"
#include "font/text_state.h"
#include "font/utf8_decode.h"
#include "text_fonts.h"

namespace mirvo::test {
namespace {

using Line = std::pair<std::string, int32_t>;  // the line's characters and its width
using LineList = std::vector<Line>;

// An inline image 16 wide for the tag name "icon"; no other name has one.
Bitmap g_icon = [] {
    Bitmap icon{};
    icon.width = 16;
    icon.height = 16;
    return icon;
}();
Bitmap* icon_lookup(const char* name) {
    return std::string(name) == "icon" ? &g_icon : nullptr;
}

class TextLayout : public ::testing::Test {
  protected:
    void SetUp() override {
        font::reset_text_state();
        font::set_image_lookup(&icon_lookup);
    }
    void TearDown() override {
        font::set_image_lookup(nullptr);
        font::reset_text_state();
    }

    std::unique_ptr<TextFont> bytes{TextFont::single_byte()};
    std::unique_ptr<TextFont> utf8{TextFont::utf8_font()};

    // The lines a font gives the text with the wrap limit in font units; UTF-8
    // lines are shown as the bytes of their code points again.
    LineList lines_of(const Font* font, const std::string& text, int32_t limit) {
        font::LineTable table;
        LineList out;
        const auto* data = reinterpret_cast<const uint8_t*>(text.data());
        if (!font->utf8) {
            font::layout_single_byte(data, int32_t(text.size()), font, limit, 1024, table);
            for (int32_t i = 0; i < table.count; ++i)
                out.emplace_back(text.substr(table.start[i], table.end[i] - table.start[i]),
                                 table.width[i]);
            return out;
        }
        std::vector<uint32_t> points(text.size() + 1);
        std::vector<const Glyph*> glyphs(text.size() + 1);
        const int32_t count =
            font::decode_utf8_glyphs(font, data, int32_t(text.size()), points.data(), glyphs.data());
        font::layout_utf8(points.data(), glyphs.data(), count, font, limit, 1024, table);
        for (int32_t i = 0; i < table.count; ++i) {
            std::string line;
            for (int32_t k = table.start[i]; k < table.end[i]; ++k) line += encode(points[k]);
            out.emplace_back(line, table.width[i]);
        }
        return out;
    }

    static std::string encode(uint32_t c) {
        std::string s;
        if (c < 0x80) {
            s += char(c);
        } else if (c < 0x800) {
            s += char(0xC0 | c >> 6), s += char(0x80 | (c & 63));
        } else if (c < 0x10000) {
            s += char(0xE0 | c >> 12), s += char(0x80 | (c >> 6 & 63)), s += char(0x80 | (c & 63));
        } else {
            s += char(0xF0 | c >> 18), s += char(0x80 | (c >> 12 & 63));
            s += char(0x80 | (c >> 6 & 63)), s += char(0x80 | (c & 63));
        }
        return s;
    }
};

struct WrapCase {
    const char* what;
    std::string text;
    int32_t limit;
    LineList lines;
};

// Glyphs are 10 wide, the space 5; a blank breaks when the line, the next word and
// a space would reach the limit.
TEST_F(TextLayout, SingleByteLinesBreakAtBlanks) {
    const WrapCase cases[] = {
        {"at limit 0 every blank breaks", "one two three", 0, {{"one", 30}, {"two", 30}, {"three", 50}}},
        {"no practical limit", "one two three", 64000, {{"one two three", 120}}},
        {"a word wider than the limit stays whole", "a abcdefghij b", 50,
         {{"a", 10}, {"abcdefghij", 100}, {"b", 10}}},
        {"blanks that fit take room", "ab  cd", 100, {{"ab  cd", 50}}},
        {"the second of two spaces breaks", "ab  cd", 40, {{"ab ", 25}, {"cd", 20}}},
        {"a line feed after a character ends the line", "ab\ncd", 1000, {{"ab", 20}, {"cd", 20}}},
        {"two line feeds make an empty line", "a\n\nb", 1000, {{"a", 10}, {"", 0}, {"b", 10}}},
        {"a leading line feed stays as a glyph", "\nab", 1000, {{"\nab", 30}}},
        {"a trailing line feed ends the last line", "ab\n", 1000, {{"ab", 20}, {"", 0}}},
        {"a tab is a blank", "ab\tcd", 30, {{"ab", 20}, {"cd", 20}}},
        {"kerning counts", "VAV To", 1000, {{"VAV To", 28 + 5 + 17}}},
        {"kerning counts in the next word", "x VA", 34, {{"x VA", 10 + 5 + 18}}},
        {"W is wider", "WW", 1000, {{"WW", 28}}},
    };
    for (const WrapCase& c : cases)
        EXPECT_EQ(lines_of(bytes.get(), c.text, c.limit), c.lines) << c.what;
}

TEST_F(TextLayout, Utf8LinesBreakAtSpacesAndInsideWords) {
    const WrapCase cases[] = {
        {"no practical limit", "one two three", 64000, {{"one two three", 120}}},
        {"a long word breaks between characters", "abcdefghij", 45,
         {{"abcd", 40}, {"efgh", 40}, {"ij", 20}}},
        {"a space that does not fit is dropped", "abc defg", 75, {{"abc", 30}, {"defg", 40}}},
        {"a full stop may stand beyond the limit", "abcd.", 45, {{"abcd.", 50}}},
        {"a comma too", "abcd,e", 45, {{"abcd,", 50}, {"e", 10}}},
        {"an ideographic full stop too", "abcd\u3002", 45, {{"abcd\u3002", 50}}},
        {"two line feeds make an empty line", "a\n\nb", 1000, {{"a", 10}, {"", 0}, {"b", 10}}},
        {"a leading line feed starts a new line", "\nab", 1000, {{"", 0}, {"ab", 20}}},
        {"tab and carriage return are characters (missing here)", "a\tb\rc", 1000, {{"a\tb\rc", 30}}},
        {"two, three and four bytes", "\u00e4\u03b1\u20ac\u4e2d\U0001F600", 1000,
         {{"\u00e4\u03b1\u20ac\u4e2d\U0001F600", 50}}},
        {"CJK characters are words of their own", "ab \u4e2d\u4e2d", 40,
         {{"ab \u4e2d", 35}, {"\u4e2d", 10}}},
        {"the first glyph of an id wins", "xx", 1000, {{"xx", 20}}},
        {"a code point missing from the font takes no room", "a\u4e00b", 1000, {{"a\u4e00b", 20}}},
        // A character as wide as the limit stands alone on its line instead of ending
        // empty lines until the table is full.
        {"at limit 0 every character is a line", "ab c", 0, {{"a", 10}, {"b", 10}, {"c", 10}}},
    };
    for (const WrapCase& c : cases) EXPECT_EQ(lines_of(utf8.get(), c.text, c.limit), c.lines) << c.what;
}

// Markup while laying out: colour tags take no room, "||" is one bar, images their
// scaled width, cut tags and a final bar end quietly, a scale tag divides the limit.
TEST_F(TextLayout, MarkupTakesItsRoom) {
    const WrapCase cases[] = {
        {"escaped bar", "50||50", 1000, {{"50||50", 50}}},
        {"colour tags", "|ff0000|red|#00ff0080|green", 1000, {{"|ff0000|red|#00ff0080|green", 80}}},
        {"an image at twice its size", "a|i 'icon' scale=2|b", 1000, {{"a|i 'icon' scale=2|b", 52}}},
        {"an image with no bitmap", "a|i 'nothing'|b", 1000, {{"a|i 'nothing'|b", 20}}},
        {"an image with no quoted name", "a|i icon|b", 1000, {{"a|i icon|b", 20}}},
        {"an image tag's blanks do not break", "a|i 'icon' scale=1|", 0, {{"a|i 'icon' scale=1|", 26}}},
        {"a tag cut by the end", "ab|ff00", 1000, {{"ab|ff00", 20}}},
        {"a bar at the end", "ab|", 1000, {{"ab|", 20}}},
        {"a tag cut by a line feed", "ab|ff\ncd", 1000, {{"ab|ff", 20}, {"cd", 20}}},
        {"a line feed after a tag ends the line", "ab|ff0000|\ncd", 1000, {{"ab|ff0000|", 20}, {"cd", 20}}},
        {"a scale tag halves the limit", "|scale=2|ab cd", 60, {{"|scale=2|ab", 20}, {"cd", 20}}},
    };
    for (const WrapCase& c : cases) {
        EXPECT_EQ(lines_of(bytes.get(), c.text, c.limit), c.lines) << "single-byte: " << c.what;
        if (c.limit > 0) {
            EXPECT_EQ(lines_of(utf8.get(), c.text, c.limit), c.lines) << "UTF-8: " << c.what;
        }
    }
}

TEST_F(TextLayout, LayoutStopsWhenTheLineTableIsFull) {
    const std::string feeds = "a" + std::string(1500, '\n') + "b";
    font::LineTable table;
    font::layout_single_byte(reinterpret_cast<const uint8_t*>(feeds.data()), int32_t(feeds.size()),
                             bytes.get(), 1000, 1023, table);
    EXPECT_EQ(table.count, 1023);
    EXPECT_EQ(font::GetTextHeight(bytes.get(), "%s", feeds.c_str()), 16.0f * 1024)
        << "measuring holds 1024 lines";
}

// Sizes from the advances: 10 a glyph, 5 a space, 'W' 14, 'A' after 'V' -2.
TEST_F(TextLayout, MeasuringAddsAdvancesAndKerning) {
    Font* font = bytes.get();
    font::SetTextWrapWidth(0);  // stored as 64000
    float width = -1, height = -1;
    font::GetTextSize(font, &width, &height, "VAW %d", 42);
    EXPECT_EQ(width, 10 + 8 + 14 + 5 + 20);
    EXPECT_EQ(height, 16);  // the larger of height 14 and line height 16

    font->height = 20;
    font->line_height = 24;
    EXPECT_EQ(font::GetTextHeight(font, "a\nb\nc"), 72);
    font::SetTextTransform(2.0f, 3.0f, 0.5f);
    EXPECT_EQ(font::GetTextHeight(font, "a\nb\nc"), 216) << "times scale y";
    EXPECT_EQ(font::GetTextWidth(font, "ab"), 40) << "times scale x";

    // A size override of 2: metrics stay in file units, the result is scaled.
    font::SetTextTransform(1.0f, 1.0f, 0.0f);
    font->scale = 2.0f;
    EXPECT_EQ(font::GetTextWidth(font, "ab"), 40);
    font::SetTextWrapWidth(50);  // 25 font units: "ab cd" breaks
    EXPECT_EQ(font::GetTextHeight(font, "ab cd"), 2 * (24 / 2.0f + 24 / 2.0f) * 1.0f);
}

TEST_F(TextLayout, AtTheStartWrapWidthEveryBlankBreaks) {
    EXPECT_EQ(font::GetTextHeight(bytes.get(), "one two three"), 3 * 16);
    font::SetTextWrapWidth(0);
    EXPECT_EQ(font::GetTextHeight(bytes.get(), "one two three"), 16);
}

TEST_F(TextLayout, BadInputMeasuresNothingOrWhatIsThere) {
    font::SetTextWrapWidth(0);
    float width = -1, height = -1;
    font::GetTextSize(nullptr, &width, &height, "abc");
    EXPECT_EQ(width, -1) << "a null font writes nothing";
    EXPECT_EQ(font::GetTextWidth(nullptr, "abc"), 0);
    EXPECT_EQ(font::GetTextHeight(nullptr, "abc"), 0);
    font::GetTextSize(bytes.get(), &width, &height, nullptr);
    EXPECT_EQ(width, 0) << "a null format is empty text";
    EXPECT_EQ(height, 0);
    font::GetTextSize(bytes.get(), nullptr, nullptr, "abc");  // no pointers: nothing written

    OwnedFont empty;  // no height, no glyphs
    EXPECT_EQ(font::GetTextWidth(&empty, "abc"), 0);
    empty.height = 10;
    EXPECT_EQ(font::GetTextWidth(&empty, "abc"), 0) << "no glyph table";

    // Longer than the buffer: 2047 characters survive.
    const std::string long_text(3000, 'a');
    EXPECT_EQ(font::GetTextWidth(bytes.get(), "%s", long_text.c_str()), 20470);

    // UTF-8: a cut sequence ends the text, stray and overlong bytes are code points
    // the font does not have.
    const struct {
        const char* text;
        float width;
    } utf8_cases[] = {
        {"ab\xe2\x82", 20},        // cut at the end
        {"a\x80" "b", 20},         // lone continuation byte
        {"a\xc0\x80" "b", 20},     // overlong NUL
        {"a\xf8" "b", 20},         // no such lead byte
        {"a\xc3", 10},             // two-byte lead at the end
        {"\xf0\x9f\x98\x80", 10},  // 😀
    };
    for (const auto& c : utf8_cases)
        EXPECT_EQ(font::GetTextWidth(utf8.get(), "%s", c.text), c.width) << c.text;
    // A two-byte letter cut in half by the buffer's end.
    std::string letters;
    for (int i = 0; i < 1024; ++i) letters += "\u00e4";
    EXPECT_EQ(font::GetTextWidth(utf8.get(), "%s", letters.c_str()), 10230);
}

TEST(TextMarkup, ColoursReadHexPairsAndAlphaOnlyWhenThere) {
    auto colour = [](const std::string& tag) {
        return font::read_colour(reinterpret_cast<const uint8_t*>(tag.data()), 0, int32_t(tag.size()));
    };
    const struct {
        std::string tag;
        int r, g, b, a;
        bool alpha;
    } cases[] = {
        {"ff8000", 255, 128, 0, 0, false}, {"#FF8000", 255, 128, 0, 0, false},
        {"ff000080", 255, 0, 0, 128, true}, {"#00ff0080", 0, 255, 0, 128, true},
        {"zz10", 0, 16, 0, 0, false},      {"", 0, 0, 0, 0, false},
        {"1234567", 0x12, 0x34, 0x56, 0x70, true},
    };
    for (const auto& c : cases) {
        const font::MarkupColour got = colour(c.tag);
        EXPECT_EQ((std::vector<int>{got.red, got.green, got.blue, got.alpha, got.has_alpha}),
                  (std::vector<int>{c.r, c.g, c.b, c.a, c.alpha}))
            << c.tag;
    }
}

TEST(TextMarkup, ImageTagsReadTheirAttributesInsideTheTag) {
    auto image = [](const std::string& text) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
        return font::read_image_tag(bytes, font::read_tag(bytes, 0, int32_t(text.size())));
    };
    font::ImageTag tag = image("|i 'ui/star' scale=1.5 angle=90 offset=-3 color=#ff000080|");
    EXPECT_TRUE(tag.named);
    EXPECT_STREQ(tag.name, "ui/star");
    EXPECT_FLOAT_EQ(tag.scale, 1.5f);
    EXPECT_FLOAT_EQ(tag.angle, 3.14159265f / 2);
    EXPECT_EQ(tag.offset, -3);
    EXPECT_TRUE(tag.coloured);
    EXPECT_EQ(tag.colour.red, 255);
    EXPECT_EQ(tag.colour.alpha, 128);

    tag = image("|I 'a' color=00ff00| scale=2 'b'");
    EXPECT_STREQ(tag.name, "a");
    EXPECT_EQ(tag.scale, 1.0f) << "attributes after the tag's end are not the tag's";
    EXPECT_FALSE(tag.colour.has_alpha);
    EXPECT_EQ(tag.colour.green, 255);

    tag = image("|i 'unclosed|");
    EXPECT_FALSE(tag.named);
    tag = image("|i scale=x|");
    EXPECT_EQ(tag.scale, 0.0f) << "a value that is no number reads as 0";
}

TEST(TextMarkup, NumbersTooSmallReadAsZeroAndTooLargeAsInfinity) {
    EXPECT_EQ(font::markup_float("1e-50"), 0.0f);
    EXPECT_EQ(font::markup_float("1e-400"), 0.0f);
    EXPECT_EQ(font::markup_float("-1e-50"), 0.0f);
    EXPECT_EQ(font::markup_float("1e50"), HUGE_VALF);
    EXPECT_EQ(font::markup_float("-1e400"), -HUGE_VALF);
    EXPECT_EQ(font::markup_float(" 2.5x"), 2.5f);
}

}  // namespace
}  // namespace mirvo::test
