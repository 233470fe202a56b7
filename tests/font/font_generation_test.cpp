// Fonts made from their description on a running core: outline fonts of the shared
// test data rendered at a pixel size, saved and read back field by field; kerning
// of pairs that plainly overlap; a UTF-8 font of exactly the characters of a
// strings file; a glyph strip cut into its blocks; and descriptions naming missing
// or broken files, a bad size or more glyphs than the strip holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include <unistd.h>

#include "core_harness.h"
#include "font/font_generator.h"
#include "font/font_memory.h"
#include "font/mft_format.h"
#include "font/ttf_render.h"
#include "mft_test_support.h"
#include "strip_tga.h"

namespace mirvo::test {
namespace {

namespace stdfs = std::filesystem;

// MIRVO_SHARED_TESTDATA comes from the build; an empty root stays empty, so REQUIRE_FONTS skips
// instead of looking under "/fonts".
std::string shared_fonts() {
    const std::string root = MIRVO_SHARED_TESTDATA;
    return root.empty() ? root : root + "/fonts";
}

// The do-while(0) makes the macro one statement; GTEST_SKIP returns from the test body, so it must
// be used directly in a TEST and not in a helper.
#define REQUIRE_FONTS()                                                                            \
    do {                                                                                           \
        if (shared_fonts().empty() || !stdfs::exists(shared_fonts())) GTEST_SKIP() << "no test fonts"; \
    } while (0)

struct GenerationRun {
    CoreHarness harness;
    explicit GenerationRun(std::function<void()> body) {
        harness.boot.developer_mode = true;
        harness.frames = 1;
        harness.on_init = [body] {
            body();
            return true;
        };
    }
    // Paths are relative to the folder's res directory; parent directories are made first and the
    // bytes are written in binary mode.
    void write(const std::string& name, const std::string& bytes) const {
        const auto path = harness.folder / "res" / name;
        stdfs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // Copies a file of the shared test fonts into res under a new name, making its directory
    // first.
    void copy_font(const std::string& file, const std::string& as) const {
        stdfs::create_directories((harness.folder / "res" / as).parent_path());
        stdfs::copy_file(shared_fonts() + "/" + file, harness.folder / "res" / as);
    }
    // Substring match, so a case can check the reason without the font name or the line ending
    // around it.
    bool box_contains(const std::string& text) const {
        for (const auto& box : harness.host.boxes())
            if (box.text.find(text) != std::string::npos) return true;
        return false;
    }
};

// Builds a description whose settings array holds one INPUT node with the given attributes pasted
// in verbatim; extra arrays go after settings, inside root.
std::string description(const std::string& input, const std::string& extra_arrays = "") {
    return "<?xml version=\"1.0\"?>\n<root>\n<array id=\"settings\">\n <node id=\"INPUT\" " + input +
           "/>\n</array>\n" + extra_arrays + "</root>\n";
}

// The ASSERTs here return from this helper only, so one mismatched glyph stops the comparison of
// the rest. Kerning rows are compared over glyph_count bytes and only when the first font has one;
// pixels over width x height x 4 bytes.
void expect_same_font(const Font& a, const Font& b) {
    EXPECT_EQ(a.utf8, b.utf8);
    EXPECT_EQ(a.base, b.base);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.line_height, b.line_height);
    ASSERT_EQ(a.glyph_count, b.glyph_count);
    for (int32_t i = 0; i < a.glyph_count; ++i) {
        const Glyph& x = a.glyphs[i];
        const Glyph& y = b.glyphs[i];
        ASSERT_EQ(x.id, y.id);
        ASSERT_EQ(x.x_offset, y.x_offset);
        ASSERT_EQ(x.y_offset, y.y_offset);
        ASSERT_EQ(x.advance, y.advance);
        ASSERT_EQ(x.image.width, y.image.width);
        ASSERT_EQ(x.image.height, y.image.height);
        if (x.kerning != nullptr) {
            ASSERT_EQ(0, std::memcmp(x.kerning, y.kerning, size_t(a.glyph_count))) << "glyph " << i;
        }
        if (x.image.pixels != nullptr) {
            ASSERT_EQ(0, std::memcmp(x.image.pixels, y.image.pixels, size_t(x.image.width) * x.image.height * 4));
        }
    }
}

TEST(FontGeneration, EachTestFontRendersSavesAndReadsBackUnchanged) {
    REQUIRE_FONTS();
    for (const char* file : {"Go-Regular.ttf", "DejaVuSans.ttf", "DejaVuSansMono.ttf"}) {
        SCOPED_TRACE(file);
        bool generated = false, saved = false, read = false;
        OwnedFont made, loaded;
        GenerationRun run([&] {
            made.name = strdup("res://fonts/f.mft");
            generated = font::generate_font_from_source(&made, 1.0);
            saved = font::SaveFont(&made, "user://f.mft");
            loaded.name = strdup("user://f.mft");
            read = font::read_mft(&loaded);
        });
        run.copy_font(file, "fonts/face.ttf");
        run.write("fonts/f.mft.xml", description("ttf=\"res://fonts/face.ttf\" size_px=\"18\""));
        ASSERT_EQ(run.harness.run(), 0);
        ASSERT_TRUE(generated);
        ASSERT_TRUE(saved);
        ASSERT_TRUE(read);
        EXPECT_FALSE(made.utf8);
        ASSERT_EQ(made.glyph_count, 256);
        EXPECT_GE(made.height, 12);
        // The generated font is expected to sit its base two pixels above its height and use its
        // height as its line height.
        EXPECT_EQ(made.base, made.height - 2);
        EXPECT_EQ(made.line_height, made.height);
        const Glyph& a = made.glyphs['A'];
        EXPECT_GT(a.image.width, 5);
        EXPECT_EQ(a.advance, a.image.width + 1);  // 0.025 x 18 truncates to 0
        EXPECT_EQ(made.glyphs[' '].advance, 7);   // 0.4 x 18
        expect_same_font(made, loaded);
    }
}

TEST(FontGeneration, OneBitGlyphsOfABitmapFontAreReadBitByBit) {
    // A BDF font of one 8 x 8 glyph: FreeType hands it over one bit a pixel, eight
    // pixels a byte, so reading it as one byte a pixel would read past its rows.
    const uint8_t rows[8] = {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0xFF};
    // One glyph, 'A' (encoding 65), with an 8 x 8 box and no properties beyond size, ascent,
    // descent and charset.
    std::string bdf =
        "STARTFONT 2.1\nFONT -test-mono-medium-r-normal--8-80-75-75-c-80-iso10646-1\nSIZE 8 75 75\n"
        "FONTBOUNDINGBOX 8 8 0 0\nSTARTPROPERTIES 5\nPIXEL_SIZE 8\nFONT_ASCENT 8\nFONT_DESCENT 0\n"
        "CHARSET_REGISTRY \"ISO10646\"\nCHARSET_ENCODING \"1\"\nENDPROPERTIES\nCHARS 1\nSTARTCHAR A\n"
        "ENCODING 65\nSWIDTH 500 0\nDWIDTH 8 0\nBBX 8 8 0 0\nBITMAP\n";
    // Each row becomes two upper-case hex digits and a newline, e.g. 0x81 gives "81\n"; eight
    // bytes hold those three characters and the NUL.
    for (uint8_t row : rows) {
        char line[8];
        std::snprintf(line, sizeof line, "%02X\n", row);
        bdf += line;
    }
    bdf += "ENDCHAR\nENDFONT\n";
    // The process id in the name keeps test processes that run at once from writing the same
    // temporary file.
    const stdfs::path file = stdfs::temp_directory_path() / ("mirvo-bdf-" + std::to_string(::getpid()) + ".bdf");
    std::ofstream(file, std::ios::binary) << bdf;

    OwnedFont font;
    // One glyph whose id is 'A' is the only one asked for.
    ASSERT_TRUE(font::reset_glyph_table(&font, 1));
    font.glyphs[0].id = 'A';
    const bool rendered = font::render_ttf_glyphs(&font, file.c_str(), 8, 8, "");
    // The file is removed before any ASSERT can leave the test, so a failure leaves nothing in the
    // temporary directory.
    stdfs::remove(file);
    ASSERT_TRUE(rendered);
    const Bitmap& image = font.glyphs[0].image;
    ASSERT_NE(image.pixels, nullptr);
    ASSERT_EQ(image.width, 8);
    ASSERT_EQ(image.height, 8);
    const auto* pixels = reinterpret_cast<const uint8_t*>(image.pixels);
    // Only the alpha byte (offset 3) of each pixel is checked. Bit 7 - x of a row is pixel x: row
    // 0 is 0x81, so x = 0 and x = 7 must be 255 and the rest 0.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(pixels[(y * 8 + x) * 4 + 3], (rows[y] & (0x80 >> x)) != 0 ? 255 : 0) << x << "," << y;
}

// Generated at 32 pixels so the overlaps of AV and To come out as at least one whole pixel.
TEST(FontGeneration, OverlappingPairsGetNegativeKerning) {
    REQUIRE_FONTS();
    OwnedFont made;
    bool generated = false;
    GenerationRun run([&] {
        made.name = strdup("res://k.mft");
        generated = font::generate_font_from_source(&made, 1.0);
    });
    run.copy_font("DejaVuSans.ttf", "sans.ttf");
    run.write("k.mft.xml", description("ttf=\"sans.ttf\" size_px=\"32\""));
    ASSERT_EQ(run.harness.run(), 0);
    ASSERT_TRUE(generated) << "the font file is found beside the description";
    // Entry p of glyph c applies when p came first.
    EXPECT_LT(made.glyphs['V'].kerning['A'], 0) << "AV";
    EXPECT_LT(made.glyphs['o'].kerning['T'], 0) << "To";
    // Upright stems on both sides meet edge to edge, so the pair keeps 0.
    EXPECT_EQ(made.glyphs['H'].kerning['H'], 0) << "HH: upright stems do not overlap";
    EXPECT_EQ(made.glyphs['V'].kerning[' '], 0) << "space is never kerned";
}

// The font takes the printable ASCII listed below, the non-ASCII characters of every "to" text,
// and the extra € node; the space is 0x20, 'ä' and 'ö' are 0xE4 and 0xF6, the Greek and Cyrillic
// words give the other code points.
TEST(FontGeneration, AStringsFileGivesExactlyItsCharacters) {
    REQUIRE_FONTS();
    OwnedFont made;
    bool generated = false;
    GenerationRun run([&] {
        made.name = strdup("res://ui/text.mft");
        generated = font::generate_font_from_source(&made, 1.0);
    });
    run.copy_font("DejaVuSans.ttf", "ui/sans.ttf");
    run.write("lang/strings.xml",
              "<?xml version=\"1.0\"?>\n<root>\n<array id=\"STRINGS\">\n"
              " <node from=\"Hi\" to=\"Hyvää yötä\"/>\n"
              " <node id=\"greek\" to=\"Καλημέρα\"/>\n"
              " <node from=\"x\" to=\"Привет%\"/>\n"
              "</array>\n</root>\n");
    // The strings path is relative to the description, which lives in ui/, so
    // "../lang/strings.xml" points at the file written above.
    run.write("ui/text.mft.xml", description("ttf=\"res://ui/sans.ttf\" size_px=\"16\" strings=\"../lang/strings.xml\"",
                                             "<array id=\"additional_utf_characters\">\n <node id=\"€\"/>\n</array>\n"));
    ASSERT_EQ(run.harness.run(), 0);
    ASSERT_TRUE(generated);
    EXPECT_TRUE(made.utf8);
    std::set<int32_t> want;
    for (char c : std::string("!\"#$&'()*+,-./0123456789<=>?ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"
                              "abcdefghijklmnopqrstuvwxyz%"))
        want.insert(uint8_t(c));
    for (int32_t code : {0x20, 0xE4, 0xF6, 0x39A, 0x3B1, 0x3BB, 0x3B7, 0x3BC, 0x3AD, 0x3C1,
                         0x41F, 0x440, 0x438, 0x432, 0x435, 0x442, 0x20AC})
        want.insert(code);
    std::set<int32_t> got;
    for (int32_t i = 0; i < made.glyph_count; ++i) {
        got.insert(made.glyphs[i].id);
        // Strictly rising ids mean the glyphs are sorted by code point and none appears twice.
        if (i > 0) {
            EXPECT_LT(made.glyphs[i - 1].id, made.glyphs[i].id) << "in code point order";
        }
        EXPECT_EQ(made.glyphs[i].kerning, nullptr) << "UTF-8 fonts have no kerning rows";
    }
    EXPECT_EQ(got, want);
    const Glyph* lambda = nullptr;
    for (int32_t i = 0; i < made.glyph_count; ++i)
        if (made.glyphs[i].id == 0x3BB) lambda = &made.glyphs[i];
    ASSERT_NE(lambda, nullptr);
    EXPECT_GT(lambda->image.width, 0) << "Greek letters are rendered";
}

// Each case gets its own run with the same good and broken font files written, so only the
// description differs between cases.
TEST(FontGeneration, BadDescriptionsSayWhyAndLeaveNoFile) {
    REQUIRE_FONTS();
    struct Case {
        const char* what;
        std::string xml;
        const char* message;
    } cases[] = {
        {"no arrays", "<?xml version=\"1.0\"?>\n<root/>\n", "Database not found or doesn't contain any arrays."},
        {"no settings", "<?xml version=\"1.0\"?>\n<root><array id=\"x\"><node id=\"a\"/></array></root>\n",
         "Array 'settings' is missing or has bad parms"},
        {"missing font file", description("ttf=\"res://nothing.ttf\""), "FT_New_Face error"},
        {"broken font file", description("ttf=\"res://broken.ttf\""), "FT_New_Face error"},
        {"path leaving the game folders", description("ttf=\"res://../sans.ttf\""),
         "Unable to find font source file res://../sans.ttf"},
        {"pixel size 0", description("ttf=\"res://sans.ttf\" size_px=\"0\""), "pixel size 0 is outside 1 to 2048"},
        {"pixel size 10000", description("ttf=\"res://sans.ttf\" size_px=\"10000\""),
         "pixel size 10000 is outside 1 to 2048"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts true so the check needs the call to really return false.
        bool generated = true;
        GenerationRun run([&] {
            OwnedFont font;
            font.name = strdup("res://bad.mft");
            generated = font::generate_font_from_source(&font, 1.0);
        });
        run.copy_font("DejaVuSans.ttf", "sans.ttf");
        run.write("broken.ttf", "not a font at all");
        run.write("bad.mft.xml", c.xml);
        ASSERT_EQ(run.harness.run(), 0);
        EXPECT_FALSE(generated);
        EXPECT_TRUE(run.box_contains(c.message));
        // A failed generation is expected to leave no bad.mft behind in res.
        EXPECT_FALSE(stdfs::exists(run.harness.folder / "res" / "bad.mft"));
    }
}

}  // namespace
}  // namespace mirvo::test

namespace mirvo::test {
namespace {

// Blocks are runs of columns with some '#', split by empty columns. '!' covers columns 0-1 and
// rows 1-3; '"' covers columns 3 and 5 and rows 0-1; 'A' covers columns 7-9 and all five rows.
const std::vector<std::string> kStrip = {
    // '!'  '"' (two blocks)  'A'
    "...#.#.###..",
    "##.#.#.#.#..",
    "##.....###..",
    "##.....#.#..",
    ".......#.#..",
};

std::string strip_description(const std::string& extra_glyph) {
    // Nodes 33 and 65 take one block each, 34 takes two and 32 takes none; DISABLE_AUTOKERN sits
    // among other words in tags.
    return "<?xml version=\"1.0\"?>\n<root>\n<array id=\"settings\">\n <node id=\"INPUT\" bitmap=\"strip.tga\"/>\n"
           "</array>\n<array id=\"glyphs\">\n <node id=\"33\"/>\n <node id=\"34\" span=\"2\"/>\n"
           " <node id=\"32\" span=\"0\" spacing=\"3\"/>\n <node id=\"65\" spacing=\"1\" tags=\"X DISABLE_AUTOKERN\"/>\n" +
           extra_glyph + "</array>\n</root>\n";
}

// Traced from kStrip: '!' is 2 x 3 starting one row down; '"' spans its two blocks, 3 x 2; the
// space has no image and advance 3 from its spacing; 'A' is 3 wide plus spacing 1, advance 4. 'B'
// has no node, so all zero.
TEST(FontGeneration, AGlyphStripIsCutIntoItsBlocks) {
    OwnedFont made;
    bool generated = false;
    GenerationRun run([&] {
        made.name = strdup("res://strip.mft");
        generated = font::generate_font_from_source(&made, 1.0);
    });
    run.write("strip.tga", strip_tga(kStrip));
    run.write("strip.mft.xml", strip_description(""));
    ASSERT_EQ(run.harness.run(), 0);
    ASSERT_TRUE(generated);
    EXPECT_FALSE(made.utf8);
    ASSERT_EQ(made.glyph_count, 256);
    struct Expected {
        int id, width, height, y_offset, advance;
    } cases[] = {{'!', 2, 3, 1, 2}, {'"', 3, 2, 0, 3}, {' ', 0, 0, 0, 3}, {'A', 3, 5, 0, 4}, {'B', 0, 0, 0, 0}};
    for (const auto& c : cases) {
        const Glyph& g = made.glyphs[c.id];
        EXPECT_EQ(g.image.width, c.width) << char(c.id);
        EXPECT_EQ(g.image.height, c.height) << char(c.id);
        EXPECT_EQ(g.y_offset, c.y_offset) << char(c.id);
        EXPECT_EQ(g.advance, c.advance) << char(c.id);
    }
    EXPECT_EQ(made.height, 5);
    EXPECT_EQ(made.base, 3);
    EXPECT_EQ(made.line_height, 5);
    EXPECT_EQ(made.glyphs['A'].kerning['!'], 0) << "DISABLE_AUTOKERN clears A's row";
    EXPECT_EQ(made.glyphs['!'].kerning['A'], 0) << "and A's entry in every row";
    ASSERT_NE(made.glyphs['"'].kerning, nullptr) << "single-byte fonts get kerning rows";
    // The right column of '!' and the left column of '"' are both solid on row 1, so their
    // distance is 0.
    EXPECT_EQ(made.glyphs['"'].kerning['!'], 0) << "solid edges meet on a shared row";
}

// The two extra nodes make six; the strip's blocks run out at the fifth node, 66, which the
// message counts as 5/6.
TEST(FontGeneration, AStripWithFewerBlocksThanGlyphsFails) {
    bool generated = true;
    GenerationRun run([&] {
        OwnedFont font;
        font.name = strdup("res://strip.mft");
        generated = font::generate_font_from_source(&font, 1.0);
    });
    run.write("strip.tga", strip_tga(kStrip));
    run.write("strip.mft.xml", strip_description(" <node id=\"66\"/>\n <node id=\"67\"/>\n"));
    ASSERT_EQ(run.harness.run(), 0);
    EXPECT_FALSE(generated);
    EXPECT_TRUE(run.box_contains("Sanity check failed for glyph (5/6)"));
    EXPECT_TRUE(run.box_contains("Failed to generate font from source 'res://strip.mft.xml': Array 'glyphs' is missing"));
}

TEST(FontGeneration, TheStripForTheOutputScaleIsPicked) {
    std::vector<std::string> doubled;
    // Each character is doubled across and each row written twice, giving the strip at twice the
    // size.
    for (const auto& row : kStrip) {
        std::string wide;
        for (char c : row) wide += std::string(2, c);
        doubled.push_back(wide);
        doubled.push_back(wide);
    }
    struct Case {
        const char* scale;
        const char* log_line;
        int a_width;  // 0: not checked
    } cases[] = {
        {"2", "Adjusted scale with INPUT@2x is 1.", 6},
        {"1", "Adjusted scale with INPUT is 1.", 3},
        {"1/2", "Selecting bitmap input 'INPUT' for scale 0.50x (closest match).", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        OwnedFont made;
        GenerationRun run([&] {
            made.name = strdup("res://strip.mft");
            // The result is not checked; only the log line and the width of 'A' are.
            font::generate_font_from_source(&made, 1.0);
        });
        run.write("strip.tga", strip_tga(kStrip));
        run.write("strip2.tga", strip_tga(doubled));
        std::string xml = strip_description("");
        // The first "</array>" (8 characters) closes settings; the INPUT@2x and OUTPUT nodes go in
        // just before it.
        xml.replace(xml.find("</array>"), 8,
                    " <node id=\"INPUT@2x\" bitmap=\"strip2.tga\"/>\n <node id=\"OUTPUT\" scale=\"" +
                        std::string(c.scale) + "\"/>\n</array>");
        run.write("strip.mft.xml", xml);
        ASSERT_EQ(run.harness.run(), 0);
        const auto lines = run.harness.log_texts();
        // std::find needs a whole log line equal to the expected one.
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.log_line), lines.end());
        if (c.a_width > 0) {
            ASSERT_EQ(made.glyph_count, 256);
            EXPECT_EQ(made.glyphs['A'].image.width, c.a_width);
        }
    }
}

}  // namespace
}  // namespace mirvo::test
