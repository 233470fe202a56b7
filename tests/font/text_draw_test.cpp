// DrawText and DrawQuad through a running core into the scripted renderer: glyph
// quads where alignment, scale and angle put them, markup changing colours and
// drawing images, the developer's popups, and calls that must draw nothing.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "draw_fixture.h"
#include "font/text_markup.h"
#include "font/text_state.h"
#include "render/draw_batcher.h"
#include "render/draw_state.h"
#include "resources/bitmap_manager.h"
#include "text_fonts.h"

namespace mirvo::test {
namespace {

// A glyph quad as drawn: the glyph's code (its u_left), top-left corner and colour.
struct Quad {
    int code;
    float x, y;
    std::vector<Vertex> corners;
    std::vector<int> colour;
};

struct TextRun : DrawRun {
    std::unique_ptr<TextFont> bytes{TextFont::single_byte()};
    std::unique_ptr<TextFont> utf8{TextFont::utf8_font()};
    std::vector<Quad> quads;  // every quad drawn, in order
    std::vector<std::string> textures;  // the texture of each batch

    TextRun() {
        renderer.texture_names[&TextFont::texture_token] = "font";
        bytes->name = strdup("bytes");
        utf8->name = strdup("utf8");
    }

    void text(const std::function<void(MirvoInterface&)>& body) {
        draw([&](MirvoInterface& mv) {
            body(mv);
            render::Flush();
        });
        for (const auto& batch : batches)
            for (size_t q = 0; q + 3 < batch.vertices.size(); q += 4) {
                const Vertex& v = batch.vertices[q];
                quads.push_back({static_cast<int>(v.u), v.x, v.y,
                                 {batch.vertices.begin() + long(q), batch.vertices.begin() + long(q) + 4},
                                 colour_bytes(v)});
            }
        for (const std::string& call : drawn_starting("SetTexture(0, ")) textures.push_back(call.substr(14, call.size() - 15));
    }

    std::vector<int> codes() const {
        std::vector<int> out;
        for (const Quad& q : quads) out.push_back(q.code);
        return out;
    }
    std::vector<std::pair<float, float>> corners() const {
        std::vector<std::pair<float, float>> out;
        for (const Quad& q : quads) out.emplace_back(q.x, q.y);
        return out;
    }
    bool popped_starting(const std::string& prefix) const {
        for (const auto& box : harness.host.boxes())
            if (box.text.rfind(prefix, 0) == 0) return true;
        return false;
    }
};

using Points = std::vector<std::pair<float, float>>;

// Glyphs sit one unit right of the pen and two below the line top; the first line's
// top is y + base - height = y - 2, lines are 16 apart; "ab" is 20 wide, "cde" 30.
TEST(TextDraw, AlignmentPlacesEveryGlyph) {
    const struct {
        int32_t flags;
        Points at;
    } cases[] = {
        {0, {{101, 200}, {111, 200}, {101, 216}, {111, 216}, {121, 216}}},
        {1, {{81, 200}, {91, 200}, {71, 216}, {81, 216}, {91, 216}}},      // right
        {8, {{91, 200}, {101, 200}, {86, 216}, {96, 216}, {106, 216}}},    // centre
        {9, {{81, 200}, {91, 200}, {71, 216}, {81, 216}, {91, 216}}},      // right wins
        {2, {{101, 168}, {111, 168}, {101, 184}, {111, 184}, {121, 184}}},  // bottom
        {4, {{101, 184}, {111, 184}, {101, 200}, {111, 200}, {121, 200}}},  // middle
        {6, {{101, 168}, {111, 168}, {101, 184}, {111, 184}, {121, 184}}},  // bottom wins
        {12, {{91, 184}, {101, 184}, {86, 200}, {96, 200}, {106, 200}}},
    };
    for (const auto& c : cases) {
        TextRun run;
        float returned = 0;
        run.text([&](MirvoInterface& mv) {
            mv.SetTextWrapWidth(0);
            mv.SetTextAlignment(c.flags);
            returned = mv.DrawText(run.bytes.get(), 100, 200, "ab\n%s", "cde");
        });
        EXPECT_EQ(run.corners(), c.at) << "alignment " << c.flags;
        EXPECT_EQ(returned, 30.0f);
        EXPECT_EQ(run.codes(), (std::vector<int>{'a', 'b', 'c', 'd', 'e'}));
    }
}

TEST(TextDraw, RightAndCentredLinesStartFromTheirWholeWidth) {
    TextRun run;
    run.text([&](MirvoInterface& mv) {
        mv.SetTextWrapWidth(0);
        mv.SetTextAlignment(1);
        mv.DrawText(run.bytes.get(), 100, 0, "abcd");  // 40 wide: starts at 60
        mv.SetTextAlignment(8);
        mv.DrawText(run.bytes.get(), 100, 0, "ToWa");  // 41 wide, kerned: starts at 80
    });
    ASSERT_EQ(run.quads.size(), 8u);
    EXPECT_EQ(run.quads[0].x, 61);
    EXPECT_EQ(run.quads[4].x, 81);
    EXPECT_EQ(run.quads[5].x, 81 + 7) << "o after T is kerned by -3";
}

TEST(TextDraw, ScaleAndAngleTurnTheBlockAboutItsFirstLine) {
    TextRun run;
    run.text([&](MirvoInterface& mv) {
        mv.SetTextWrapWidth(0);
        mv.SetTextTransform(2, 3, 0);
        mv.DrawText(run.bytes.get(), 100, 200, "a");
        mv.SetTextTransform(1, 1, std::numbers::pi_v<float> / 2);
        mv.DrawText(run.bytes.get(), 100, 200, "a");
    });
    ASSERT_EQ(run.quads.size(), 2u);
    // Scaled: the pivot is (100, 200 - 2 * 3); the glyph's corner (1, 2) from it.
    const std::vector<std::pair<float, float>> scaled = {{102, 200}, {118, 200}, {102, 236}, {118, 236}};
    // A quarter turn: (dx, dy) from the pivot (100, 198) goes to (-dy, dx).
    const std::vector<std::pair<float, float>> turned = {{98, 199}, {98, 207}, {86, 199}, {86, 207}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(run.quads[0].corners[i].x, scaled[i].first, 1e-4) << i;
        EXPECT_NEAR(run.quads[0].corners[i].y, scaled[i].second, 1e-4) << i;
        EXPECT_NEAR(run.quads[1].corners[i].x, turned[i].first, 1e-4) << i;
        EXPECT_NEAR(run.quads[1].corners[i].y, turned[i].second, 1e-4) << i;
    }
    EXPECT_EQ(run.quads[0].corners[3].u, 'a' + 0.5f);
    EXPECT_EQ(run.quads[0].corners[3].v, 1.0f);
}

TEST(TextDraw, ColourTagsChangeTheDrawingColourAndKeepIt) {
    TextRun run;
    std::vector<float> after;
    run.text([&](MirvoInterface& mv) {
        mv.DrawText(run.bytes.get(), 0, 0, "|ff0000|r|00ff00|g|#0000ff80|b|ffffff|w");
        const render::DrawState& s = render::draw_state();
        after = {s.red, s.green, s.blue, s.alpha};
    });
    ASSERT_EQ(run.quads.size(), 4u);
    EXPECT_EQ(run.quads[0].colour, (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(run.quads[1].colour, (std::vector<int>{0, 255, 0, 255}));
    EXPECT_EQ(run.quads[2].colour, (std::vector<int>{0, 0, 255, 128})) << "alpha set first";
    EXPECT_EQ(run.quads[3].colour, (std::vector<int>{255, 255, 255, 128})) << "alpha left alone";
    EXPECT_EQ(after, (std::vector<float>{1, 1, 1, 128 / 255.0f})) << "the colour stays after the call";
}

TEST(TextDraw, EscapedBarsAndCutTagsDrawWhatTheyShould) {
    const struct {
        const char* text;
        std::vector<int> codes;
    } cases[] = {
        {"50||50", {'5', '0', '|', '5', '0'}},
        {"a|zz|b", {'a', 'b'}},      // a tag of no hex digits: black
        {"ab|ff00", {'a', 'b'}},     // cut by the end
        {"ab|", {'a', 'b'}},         // a bar at the end
        {"a|ff\nb", {'a', 'b'}},     // cut by a line feed
        {"a|i 'none'|b", {'a', 'b'}},  // no such image
        {"a|i|b", {'a', 'b'}},       // no name at all
    };
    for (const auto& c : cases) {
        TextRun run;
        run.text([&](MirvoInterface& mv) {
            mv.SetTextWrapWidth(0);
            mv.DrawText(run.bytes.get(), 0, 0, "%s", c.text);
            mv.DrawText(run.utf8.get(), 0, 0, "%s", c.text);
        });
        std::vector<int> both = c.codes;
        both.insert(both.end(), c.codes.begin(), c.codes.end());
        EXPECT_EQ(run.codes(), both) << c.text;
    }
}

TEST(TextDraw, MissingInlineImagesTakeNoBitmapEntriesAndAreTriedOnce) {
    // Seven lines naming 910 different missing images, drawn for two frames: more
    // names than the 768 entries of the bitmap table.
    TextRun run;
    const std::vector<uint8_t> tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0x20, 1, 2, 3};
    std::filesystem::create_directories(run.harness.folder / "res");
    std::ofstream(run.harness.folder / "res" / "real.tga", std::ios::binary)
        .write(reinterpret_cast<const char*>(tga.data()), long(tga.size()));
    Bitmap* real = nullptr;
    Bitmap* made = nullptr;
    Bitmap* found_made = nullptr;
    int32_t entries = 0;
    run.run([&](int frame) {
        MirvoInterface& mv = *run.harness.mv();
        mv.SetTextWrapWidth(0);
        for (int line = 0; line < 7; ++line) {
            std::string text;
            for (int i = 0; i < 130; ++i) text += "|i 'g" + std::to_string(line * 130 + i) + ".png'|";
            mv.DrawText(run.bytes.get(), 0, 0, "%s", text.c_str());
        }
        if (frame < 1) {
            // A name that failed is drawn once the game makes a bitmap of that name.
            made = mv.CreateBitmap("g0.png", 4, 4, 0);
            return true;
        }
        entries = resources::bitmap_used_count();
        real = mv.GetBitmap("real");
        found_made = font::find_inline_image("g0.png");
        return false;
    });
    ASSERT_NE(real, nullptr) << "the game's own picture still gets an entry";
    EXPECT_EQ(real->width, 1);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(found_made, made);
    EXPECT_LT(entries, 10);
    EXPECT_FALSE(run.boxed(" ! Mirvo out of free bitmaps."));
    int said = 0;
    for (const std::string& line : run.harness.log_texts())
        said += line.find("Inline image 'g909.png' not found") != std::string::npos ? 1 : 0;
    EXPECT_EQ(said, 1) << "tried once, not at every frame";
}

Bitmap* g_drawn_icon = nullptr;
Bitmap* drawn_icon_lookup(const char* name) {
    return std::string(name) == "icon" ? g_drawn_icon : nullptr;
}

TEST(TextDraw, InlineImagesDrawScaledColouredAndMoveThePen) {
    TextRun run;
    TestBitmap icon(run.renderer, "icon", 16, 16);
    g_drawn_icon = icon.get();
    font::set_image_lookup(&drawn_icon_lookup);
    float returned = 0;
    run.text([&](MirvoInterface& mv) {
        mv.SetTextWrapWidth(0);
        returned = mv.DrawText(run.bytes.get(), 100, 200, "a|i 'icon' scale=2 color=#ff000080|b");
    });
    font::set_image_lookup(nullptr);
    EXPECT_EQ(returned, 52.0f);
    ASSERT_EQ(run.quads.size(), 3u);
    EXPECT_EQ(run.textures, (std::vector<std::string>{"font", "font", "icon", "icon", "font", "font"}));
    // Centred at pen + 16 and at the line top (198) + (12 - 2) / 2 + 3 + 2.
    const Quad& image = run.quads[1];
    EXPECT_EQ(image.x, 110);
    EXPECT_EQ(image.y, 208 - 16);
    EXPECT_EQ(image.corners[3].x, 142);
    EXPECT_EQ(image.colour, (std::vector<int>{255, 0, 0, 128}));
    EXPECT_EQ(run.quads[2].x, 143) << "the pen moved by twice the image's width";
    EXPECT_EQ(run.quads[2].colour, (std::vector<int>{255, 255, 255, 255})) << "colour restored";
}

TEST(TextDraw, Utf8TextFindsGlyphsByIdAndReportsMissingOnes) {
    TextRun run;
    run.text([&](MirvoInterface& mv) {
        mv.SetTextWrapWidth(0);
        mv.DrawText(run.utf8.get(), 0, 0, "\u00e4\u03a9\u20ac\u4e01\U0001F600x|scale=2|");
    });
    EXPECT_EQ(run.codes(), (std::vector<int>{0xE4, 0x3A9, 0x20AC, 0x1F600, 'x'}));
    EXPECT_EQ(run.quads[4].x, 41) << "the missing character takes no room";
    EXPECT_TRUE(run.popped_starting("Font 'utf8' Missing unicode 19969 (0x4e01) ('\x01')"));
    EXPECT_TRUE(run.popped("|scale=x| tag is deprecated. Remove all references to it."));
}

// Developer mode: each broken tag of a text is said once, with its column, however
// often the text is drawn; well-formed tags and escaped bars say nothing.
TEST(TextDraw, BrokenMarkupIsSaidOncePerTextAndFault) {
    TextRun run;
    run.text([&](MirvoInterface& mv) {
        for (int frame = 0; frame < 2; ++frame) {
            mv.DrawText(run.bytes.get(), 0, 0, "|gg0000|red");
            mv.DrawText(run.bytes.get(), 0, 0, "ab |ff0000 cd\nnext");
            mv.DrawText(run.bytes.get(), 0, 0, "|ff0000|ok|#00ff0080| a||b |scale=2|x");
        }
    });
    std::vector<std::string> said;
    for (const std::string& text : run.harness.log_texts())
        if (text.rfind("Text markup: ", 0) == 0) said.push_back(text);
    EXPECT_EQ(said, (std::vector<std::string>{
                        "Text markup: the colour tag \"|gg0000|\" is not six or eight hexadecimal digits "
                        "(RRGGBB or RRGGBBAA); other characters read as 0 at column 1 of \"|gg0000|red\"; "
                        "the text is drawn as it reads.",
                        "Text markup: the tag \"|ff0000 cd\" has no closing '|', so the rest of its line is "
                        "read as the tag at column 4 of \"ab |ff0000 cd\\nnext\"; the text is drawn as it reads.",
                    }));
}

TEST(TextDraw, AScaleTagScalesTheRestOfASingleByteText) {
    TextRun run;
    run.text([&](MirvoInterface& mv) {
        mv.SetTextWrapWidth(0);
        mv.DrawText(run.bytes.get(), 100, 200, "a|scale=2|b");
    });
    ASSERT_EQ(run.quads.size(), 2u);
    EXPECT_EQ(run.quads[0].corners[3].x, 109);
    // b's pen is 10 units from the pivot (100, 198): twice that, plus its offset twice.
    EXPECT_EQ(run.quads[1].x, 122);
    EXPECT_EQ(run.quads[1].corners[3].x, 138);
    EXPECT_TRUE(run.popped("|scale=x| tag is deprecated. Remove all references to it."));
}

TEST(TextDraw, NothingIsDrawnWhereNothingShould) {
    TextRun run;
    std::vector<float> returned;
    run.text([&](MirvoInterface& mv) {
        mv.SetTextWrapWidth(0);
        returned.push_back(mv.DrawText(nullptr, 0, 0, "abc"));
        returned.push_back(mv.DrawText(run.bytes.get(), 0, 0, nullptr));
        returned.push_back(mv.DrawText(run.bytes.get(), 0, 0, "%s", ""));
        OwnedFont empty;  // height 0
        returned.push_back(mv.DrawText(&empty, 0, 0, "abc"));
        // Untransformed glyphs are skipped at alpha 0; turned ones still draw.
        mv.SetAlpha(0);
        returned.push_back(mv.DrawText(run.bytes.get(), 0, 0, "ab"));
        mv.SetTextTransform(1, 1, 0.5f);
        mv.DrawText(run.bytes.get(), 0, 0, "c");
        mv.SetTextTransform(1, 1, 0);
        mv.SetAlpha(1);
        // A glyph the renderer holds no texture for is not drawn but takes its room.
        run.bytes->glyphs['e'].image.hw.renderer_data = nullptr;
        mv.DrawText(run.bytes.get(), 0, 0, "def");
    });
    EXPECT_EQ(returned, (std::vector<float>{0, 0, 0, 0, 20}));
    EXPECT_EQ(run.codes(), (std::vector<int>{'c', 'd', 'f'}));
    EXPECT_EQ(run.quads[2].x, 21);
    EXPECT_EQ(font::text_state().measured_width, 0.0f);
}

TEST(TextDraw, DrawQuadMapsTextureCoordinatesAndColours) {
    TextRun run;
    TestBitmap sprite(run.renderer, "sprite", 8, 8);
    sprite.record.hw.u_left = 0.5f;
    sprite.record.hw.u_right = 1.0f;
    sprite.record.hw.v_top = 0.0f;
    sprite.record.hw.v_bottom = 0.5f;
    TestBitmap loading(run.renderer, "loading", 8, 8);
    loading.record.state = MV_BITMAP_LOADING;
    const uint32_t bgra = 0x80FF0000;  // blue, green, red, alpha bytes 0, 0, 255, 128
    const Vertex corners[4] = {{0, 0, 0.25f, bgra, 0, 0}, {10, 0, 0.25f, bgra, 1, 0},
                               {0, 10, 0.25f, bgra, 0, 1}, {10, 10, 0.25f, bgra, 1, 1}};
    run.text([&](MirvoInterface& mv) {
        mv.DrawQuad(loading.get(), corners);  // not ready: nothing
        mv.DrawQuad(sprite.get(), corners);
        mv.DrawQuad(nullptr, corners);
        mv.DrawQuad(sprite.get(), nullptr);
        mv.FillRect(0, 0, 1, 1);
    });
    ASSERT_EQ(run.quads.size(), 3u);
    const auto& quad = run.quads[0].corners;
    EXPECT_EQ((std::vector<float>{quad[0].u, quad[1].u, quad[3].u, quad[0].v, quad[3].v}),
              (std::vector<float>{0.5f, 1.0f, 1.0f, 0.0f, 0.5f}));
    EXPECT_EQ(quad[0].z, 0.25f);
    EXPECT_EQ(run.quads[0].colour, (std::vector<int>{255, 0, 0, 128})) << "turned to red first";
    EXPECT_EQ(run.quads[1].corners[3].u, 1.0f) << "untextured: as given";
    EXPECT_EQ(run.textures, (std::vector<std::string>{"sprite", "sprite", "null", "null"}));
    EXPECT_EQ(run.quads[2].colour, (std::vector<int>{255, 255, 255, 255})) << "template restored";
    EXPECT_EQ(run.quads[2].corners[0].z, 0.5f);
}

}  // namespace
}  // namespace mirvo::test

namespace mirvo::test {
namespace {

// A version 6 single-byte font file whose printable glyphs are 1 x 1 white pixels,
// 6 units apart.
std::vector<uint8_t> console_font_file() {
    ByteWriter out;
    out.text("QOR_Font_v6").text("LATIN-1").put<int32_t>(12).put<int32_t>(14).put<int32_t>(16);
    out.put<int32_t>(256);
    for (int32_t id = 0; id < 256; ++id) {
        const bool printable = id > 32 && id < 127;
        out.put<int32_t>(id).put<int16_t>(2).put<int16_t>(0).put<int16_t>(6).put<uint8_t>(0);
        out.put<uint16_t>(printable ? 1 : 0).put<uint16_t>(printable ? 1 : 0);
        if (printable) out.fill(4, 255);
    }
    return out.bytes;
}

// F10 held in developer mode: a black strip, then the statistics in the console font.
TEST(TextDraw, F10ShowsTheStatisticsLineInTheConsoleFont) {
    for (const bool held : {true, false}) {
        RenderRun run;
        const auto file = run.harness.folder / "res" / "core" / "console.mft";
        std::filesystem::create_directories(file.parent_path());
        const std::vector<uint8_t> bytes = console_font_file();
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        run.run([&](int frame) {
            run.harness.mv()->SetInputState(121, held ? 1 : 0);
            run.renderer.draws.clear();
            return frame < 1;
        });
        // The strip, then the text: '%d batches, %d triangles' has at least 17 glyphs
        // with images (letters and the comma) besides the digits.
        size_t strip = run.renderer.draws.size();
        for (size_t i = 0; i < run.renderer.draws.size(); ++i) {
            const auto& v = run.renderer.draws[i].vertices;
            if (v.size() >= 4 && v[0].x == 45 && v[0].y == 5 && v[3].x == 445 && v[3].y == 35) strip = i;
        }
        if (!held) {
            EXPECT_EQ(strip, run.renderer.draws.size()) << "nothing without F10";
            continue;
        }
        ASSERT_LT(strip + 1, run.renderer.draws.size());
        // Each glyph has a texture of its own: a batch a glyph.
        size_t glyphs = 0;
        for (size_t i = strip + 1; i < run.renderer.draws.size(); ++i)
            glyphs += run.renderer.draws[i].vertices.size() / 4;
        EXPECT_GE(glyphs, 17u);
        const auto& first = run.renderer.draws[strip + 1].vertices;
        EXPECT_EQ(first[0].x, 50) << "the first digit at the pen";
        EXPECT_EQ(first[0].y, 10 + (12 - 14) + 2);
    }
}

}  // namespace
}  // namespace mirvo::test
