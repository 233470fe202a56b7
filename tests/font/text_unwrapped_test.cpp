// Text that no wrap limit breaks is laid out and drawn in one pass; every other
// text goes through the general layout. Both ways must draw exactly the same: the
// same vertices bit for bit, the same calls, colours, popups and returned widths,
// for texts made of the pieces that matter (blanks, line feeds, "||", colour tags
// whole, cut and at the end, kerned pairs, broken and missing UTF-8).
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "draw_fixture.h"
#include "font/text_draw_unwrapped.h"
#include "render/draw_batcher.h"
#include "render/draw_state.h"
#include "text_fonts.h"

namespace mirvo::test {
namespace {

const std::vector<std::string> kBytePieces = {
    "ab", "W", " ", "  ", "\t", "\r", "\n", "\n\n", "VA", "To", "||", "|ff0000|", "|#00ff0080|",
    "|80|", "|zz|", "|ff00\n", "|", "|\n", "50||50", "\xe9\x01", "x y", "|12345678|", "QR", "RR"};

const std::vector<std::string> kUtf8Pieces = {
    "ab", "x", " ", "  ", "\n", "\n\n", "||", "|ff0000|", "|#0000ff80|", "|ff00\n", "|", "|\n",
    "\u00e4\u00f6", "\u03b1\u03a9", "\u20ac", "\u4e2d", "\U0001F600", "\u3002", "a.b",
    "\xc1\xbc",  // an overlong bar
    "\xc1\xbc\xc1\xbc", "|\xc1\xbc", "word ", "|f\u00e4|", "QR", "RR"};

// Pieces that take the general way in any text: a missing glyph, a stray
// continuation byte, a sequence cut by the end.
const std::vector<std::string> kUtf8GeneralPieces = {"\u4e01", "\t", "\x80", "\xe2\x82"};

// Deterministic texts of 1 to 30 pieces.
std::vector<std::string> texts(const std::vector<std::string>& pieces, unsigned seed, int count) {
    std::vector<std::string> out;
    for (int t = 0; t < count; ++t) {
        std::string text;
        seed = seed * 1103515245u + 12345u;
        const unsigned n = (seed >> 16) % 30 + 1;
        for (unsigned k = 0; k < n; ++k) {
            seed = seed * 1103515245u + 12345u;
            text += pieces[(seed >> 16) % pieces.size()];
        }
        out.push_back(text);
    }
    return out;
}

// 'Q' has an image but no texture (it is not drawn); 'R' has a texture of its own.
char g_other_texture = 0;
void give_q_and_r_their_textures(TextFont& font) {
    for (int32_t i = 0; i < font.glyph_count; ++i) {
        Glyph& glyph = font.glyphs[i];
        if (glyph.id == 'Q') glyph.image.hw.renderer_data = nullptr;
        if (glyph.id == 'R') glyph.image.hw.renderer_data = &g_other_texture;
    }
}

struct Drawn {
    std::vector<std::vector<Vertex>> vertices;
    std::vector<std::string> calls;
    std::vector<float> returned;
    std::vector<std::string> popups;
};

// Draws every text in every setting, the one-pass way allowed or not. In developer
// mode missing glyphs are reported; outside it quads are copied straight into the
// batch.
Drawn draw_all(bool one_pass, bool developer, const std::vector<std::string>& byte_texts,
               const std::vector<std::string>& utf8_texts) {
    struct Setting {
        int32_t alignment;
        float wrap;
    };
    const Setting settings[] = {{0, 0}, {2, 0}, {4, 0}, {6, 0}, {0, 120}, {4, 60}, {0, 1e12f}};
    DrawRun run;
    std::unique_ptr<TextFont> bytes{TextFont::single_byte()};
    std::unique_ptr<TextFont> utf8{TextFont::utf8_font()};
    bytes->name = strdup("bytes");
    utf8->name = strdup("utf8");
    give_q_and_r_their_textures(*bytes);
    give_q_and_r_their_textures(*utf8);
    run.renderer.texture_names[&TextFont::texture_token] = "font";
    run.renderer.texture_names[&g_other_texture] = "other";
    Drawn out;
    font::set_unwrapped_drawing(one_pass);
    run.draw([&](MirvoInterface& mv) {
        run.harness.program()->developer_mode = developer;
        render::refresh_developer_mode();
        for (const Setting& s : settings) {
            mv.SetTextAlignment(s.alignment);
            mv.SetTextWrapWidth(s.wrap);
            // Every third text starts with no texture bound: an untextured quad before it.
            const Vertex corners[4] = {};
            int n = 0;
            for (const std::string& text : byte_texts) {
                if (n++ % 3 == 0) mv.DrawQuad(nullptr, corners);
                out.returned.push_back(mv.DrawText(bytes.get(), 10.3f, 50.7f, "%s", text.c_str()));
            }
            for (const std::string& text : utf8_texts) {
                if (n++ % 3 == 0) mv.DrawQuad(nullptr, corners);
                out.returned.push_back(mv.DrawText(utf8.get(), -0.0f, 2.0f, "%s", text.c_str()));
            }
            const render::DrawState& state = render::draw_state();
            out.returned.insert(out.returned.end(), {state.red, state.green, state.blue, state.alpha});
        }
        render::Flush();
    });
    font::set_unwrapped_drawing(true);
    for (const auto& batch : run.batches) out.vertices.push_back(batch.vertices);
    out.calls = run.drawn;
    for (const auto& box : run.harness.host.boxes()) out.popups.push_back(box.text);
    return out;
}

bool same_bits(const std::vector<std::vector<Vertex>>& a, const std::vector<std::vector<Vertex>>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].size() != b[i].size() ||
            (!a[i].empty() && std::memcmp(a[i].data(), b[i].data(), a[i].size() * sizeof(Vertex)) != 0))
            return false;
    return true;
}

TEST(TextUnwrapped, DrawsExactlyWhatTheGeneralLayoutDraws) {
    std::vector<std::string> byte_texts = texts(kBytePieces, 1, 150);
    std::vector<std::string> utf8_texts = texts(kUtf8Pieces, 2, 150);
    std::vector<std::string> general = kUtf8Pieces;
    general.insert(general.end(), kUtf8GeneralPieces.begin(), kUtf8GeneralPieces.end());
    for (const std::string& text : texts(general, 3, 20)) utf8_texts.push_back(text);
    // A first line feed, and more lines than a draw keeps.
    byte_texts.push_back("\nab\ncd");
    byte_texts.push_back(std::string(1100, '\n') + "ab");
    byte_texts.push_back("a" + std::string(1100, '\n') + "b");
    utf8_texts.push_back("\nab\ncd");
    utf8_texts.push_back(std::string(1100, '\n') + "ab");

    for (const bool developer : {true, false}) {
        const Drawn one_pass = draw_all(true, developer, byte_texts, utf8_texts);
        const Drawn general_way = draw_all(false, developer, byte_texts, utf8_texts);
        ASSERT_FALSE(one_pass.vertices.empty());
        EXPECT_TRUE(same_bits(one_pass.vertices, general_way.vertices)) << "developer " << developer;
        EXPECT_EQ(one_pass.calls, general_way.calls) << "developer " << developer;
        EXPECT_EQ(one_pass.returned, general_way.returned) << "developer " << developer;
        EXPECT_EQ(one_pass.popups, general_way.popups) << "developer " << developer;
        if (developer) {
            EXPECT_FALSE(one_pass.popups.empty()) << "the missing glyphs were reported";
        }
    }
}

// Which UTF-8 texts are read for the one pass, and what the reading gives: the drawn
// characters' glyphs (as ids) and the line feeds and colours between them, or
// nothing when the text must be laid out the general way.
TEST(TextUnwrapped, ReadsUtf8TextForOnePassOrGivesItUp) {
    struct Case {
        const char* text;
        int32_t limit;
        bool read;
        std::vector<int32_t> ids;
        std::string events;  // "n@k": a line feed before glyph k; "c@k=rrggbb[aa]": a colour
    };
    const Case cases[] = {
        {"ab", 1000, true, {'a', 'b'}, ""},
        {"a|ff8000|b\nc", 1000, true, {'a', 'b', 'c'}, "c@1=ff8000 n@2"},
        {"\u00e4\u20ac\U0001F600", 1000, true, {0xE4, 0x20AC, 0x1F600}, ""},
        {"a||b|", 1000, true, {'a', '|', 'b'}, ""},      // "||" one bar; a last bar ends the text
        {"|#0000ff80|x|\ny", 1000, true, {'x', 'y'}, "c@0=0000ff80 n@1"},
        {"a|ff0", 1000, true, {'a'}, "c@1=ff0000"},       // cut by the end
        {"abc", 30, false, {}, ""},                       // 30 units reach the limit
        {"abc", 31, true, {'a', 'b', 'c'}, ""},
        {"a\u4e01", 1000, false, {}, ""},                 // a character without a glyph
        {"|iname|a", 1000, false, {}, ""},                // an image tag
        {"|Sscale=2|a", 1000, false, {}, ""},             // a scale tag
        {"|f\u00e4|a", 1000, false, {}, ""},              // a colour tag holding more than ASCII
    };
    std::unique_ptr<TextFont> font{TextFont::utf8_font()};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Glyph* glyphs[64];
        uint32_t code_points[64];
        font::TextEvent events[64];
        font::UnwrappedUtf8 read{glyphs, code_points, events};
        const auto length = static_cast<int32_t>(std::strlen(c.text));
        ASSERT_EQ(font::read_unwrapped_utf8(font.get(), reinterpret_cast<const uint8_t*>(c.text),
                                            length, c.limit, read),
                  c.read);
        if (!c.read) continue;
        std::vector<int32_t> ids;
        for (int32_t i = 0; i < read.glyph_count; ++i) ids.push_back(glyphs[i]->id);
        EXPECT_EQ(ids, c.ids);
        std::string seen;
        for (int32_t e = 0; e < read.event_count; ++e) {
            char entry[32];
            const font::MarkupColour& colour = events[e].colour;
            if (events[e].line_feed) std::snprintf(entry, sizeof entry, "n@%d", events[e].at);
            else if (colour.has_alpha)
                std::snprintf(entry, sizeof entry, "c@%d=%02x%02x%02x%02x", events[e].at, colour.red,
                              colour.green, colour.blue, colour.alpha);
            else
                std::snprintf(entry, sizeof entry, "c@%d=%02x%02x%02x", events[e].at, colour.red,
                              colour.green, colour.blue);
            seen += (seen.empty() ? "" : " ") + std::string(entry);
        }
        EXPECT_EQ(seen, c.events);
    }
}

}  // namespace
}  // namespace mirvo::test
