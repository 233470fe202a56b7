// The .mft reader over hand-made files of every version, laid out field by field
// here rather than by the writer; the writer's version 6 read back in both buffer
// orders; and damaged files, which must fail without reading past their bytes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "font/font_memory.h"
#include "font/mft_format.h"
#include "memory_file.h"
#include "mft_test_support.h"
#include "runtime/core_state.h"

namespace mirvo::test {
namespace {

// One pixel's bytes in red, green, blue, alpha order, whatever order the buffer stores them in;
// the defaulted == lets EXPECT_EQ compare whole pixels.
struct Channels {
    uint8_t r, g, b, a;
    bool operator==(const Channels&) const = default;
};

// The colour a hand-made glyph image has at (x, y).
Channels pattern(int x, int y) { return {uint8_t(10 + x), uint8_t(20 + y), 30, 200}; }

// Rows are image.width pixels of 4 bytes, so 'A' (3 wide) has its pixel (1, 1) at byte (1 * 3 + 1)
// * 4 = 16; a BGRA buffer has bytes 0 and 2 swapped back so both orders compare against pattern().
Channels pixel(const Glyph& glyph, int x, int y, bool bgra) {
    const auto* p = reinterpret_cast<const uint8_t*>(glyph.image.pixels) + (size_t(y) * glyph.image.width + x) * 4;
    return bgra ? Channels{p[2], p[1], p[0], p[3]} : Channels{p[0], p[1], p[2], p[3]};
}

// Sets the renderer's byte order for the reader and the writer; restored after.
class PixelOrderScope {
public:
    // 1 selects BGRA and 0 RGBA; the destructor puts back the saved value, so the order a test
    // sets never reaches the next test.
    explicit PixelOrderScope(bool bgra) : saved_(runtime::core().pixel_order) {
        runtime::core().pixel_order = bgra ? 1 : 0;
    }
    ~PixelOrderScope() { runtime::core().pixel_order = saved_; }

private:
    int32_t saved_;
};

// The bytes move into an in-memory file whose handle goes to the reader; the result is the
// reader's own success flag.
bool read_bytes(Font* font, std::vector<uint8_t> bytes) {
    MemoryFile file(std::move(bytes));
    return font::read_mft_from(font, file.handle(), "test.mft");
}

// Glyph 'A' (65) is 3 x 2 with pixels, 'B' (66) is 7 wide with no rows, the rest empty.
constexpr int kImageGlyph = 65;
constexpr int kEmptyRowsGlyph = 66;

// Gives 10 to 13 by n mod 4, so it never equals the width + 1 the reader derives when a file has
// no advance.
int16_t old_advance(int n) { return int16_t(10 + n % 4); }
// Ranges over -3..3; for example n = 65, p = 1 gives 66 % 7 - 3 = 0.
int8_t old_kerning(int n, int p) { return int8_t((n + p) % 7 - 3); }

// Lays out versions 1 to 5: magic with the version digit, encoding, three int32 values, 256 filler
// bytes, then 256 glyph records, each growing an x offset from version 2, an advance from 3 and a
// 256-entry kerning row from 4.
std::vector<uint8_t> old_version_file(int version, const std::string& encoding = "LATIN-1") {
    ByteWriter w;
    w.text("QOR_Font_v" + std::to_string(version)).text(encoding);
    w.put<int32_t>(14).put<int32_t>(16).put<int32_t>(19);
    // The damaged-file test shows a version 5 file ending before these 256 bytes fails, so every
    // old version must carry them; no checked field comes from them.
    w.fill(256, 0xAB);
    for (int n = 0; n < 256; ++n) {
        w.put<int16_t>(int16_t(n % 5));
        if (version >= 2) w.put<int16_t>(int16_t(-(n % 3)));
        // Written after the offsets in every version and never checked, so the reader must step
        // over it.
        w.put<int16_t>(0x7777);
        if (version >= 4)
            for (int p = 0; p < 256; ++p) w.put<int8_t>(old_kerning(n, p));
        const uint16_t width = n == kImageGlyph ? 3 : n == kEmptyRowsGlyph ? 7 : 0;
        const uint16_t height = n == kImageGlyph ? 2 : 0;
        w.put<uint16_t>(width).put<uint16_t>(height);
        if (version >= 3) w.put<int16_t>(old_advance(n));
        // The width guard keeps zero-width glyphs pixel-free; 'B' has height 0 and so writes no
        // pixels either.
        for (int y = 0; y < height && width > 0; ++y)
            for (int x = 0; x < width; ++x) {
                const Channels c = pattern(x, y);
                // Versions up to 4 store blue first and version 5 stores red first; the test
                // expects the same pattern back in either buffer order, so the reader must reorder
                // by both version and buffer order.
                if (version <= 4)
                    w.put(c.b).put(c.g).put(c.r).put(c.a);
                else
                    w.put(c.r).put(c.g).put(c.b).put(c.a);
            }
    }
    return w.bytes;
}

struct OldVersionCase {
    int version;
    bool bgra_buffer;
};

class OldVersions : public ::testing::TestWithParam<OldVersionCase> {};

TEST_P(OldVersions, ReadEveryFieldAsLaidOut) {
    const auto [version, bgra] = GetParam();
    // The reader converts pixels into this order, which pixel() then undoes.
    PixelOrderScope order(bgra);
    OwnedFont font;
    ASSERT_TRUE(read_bytes(&font, old_version_file(version)));
    EXPECT_FALSE(font.utf8);
    EXPECT_EQ(font.base, 14);
    EXPECT_EQ(font.height, 16);
    EXPECT_EQ(font.line_height, 19);
    ASSERT_EQ(font.glyph_count, 256);
    for (int n = 0; n < 256; ++n) {
        const Glyph& g = font.glyphs[n];
        SCOPED_TRACE(n);
        EXPECT_EQ(g.id, n);
        EXPECT_EQ(g.y_offset, n % 5);
        // Files before version 2 carry no x offset, so it reads as 0.
        EXPECT_EQ(g.x_offset, version >= 2 ? -(n % 3) : 0);
        const int width = n == kImageGlyph ? 3 : n == kEmptyRowsGlyph ? 7 : 0;
        // Without a stored advance it is width + 1: 4 for 'A', 8 for 'B', 1 for an empty glyph.
        EXPECT_EQ(g.advance, version >= 3 ? old_advance(n) : width + 1);
        // Even versions 1 to 3, which store no kerning, give each glyph a row of 256 zeros.
        ASSERT_NE(g.kerning, nullptr) << "every glyph has a row";
        for (int p = 0; p < 256; ++p)
            ASSERT_EQ(g.kerning[p], version >= 4 ? old_kerning(n, p) : 0) << "entry " << p;
        EXPECT_EQ(g.image.width, width);
        if (n == kImageGlyph) {
            ASSERT_NE(g.image.pixels, nullptr);
            EXPECT_EQ(g.image.height, 2);
            EXPECT_TRUE(g.image.flags & MV_BITMAP_HAS_ALPHA);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 3; ++x) EXPECT_EQ(pixel(g, x, y, bgra), pattern(x, y)) << x << "," << y;
        } else {
            // 'B' keeps its width 7 but, having no rows, gets no buffer and no alpha flag.
            EXPECT_EQ(g.image.pixels, nullptr);
            EXPECT_EQ(g.image.flags, 0);
        }
    }
}

// Version 2 is run only in RGBA and version 3 only in BGRA.
INSTANTIATE_TEST_SUITE_P(EveryVersionAndOrder, OldVersions,
                         ::testing::Values(OldVersionCase{1, false}, OldVersionCase{1, true},
                                           OldVersionCase{2, false}, OldVersionCase{3, true},
                                           OldVersionCase{4, false}, OldVersionCase{4, true},
                                           OldVersionCase{5, false}, OldVersionCase{5, true}),
                         [](const auto& info) {
                             // Names such as "v4_bgra".
                             return "v" + std::to_string(info.param.version) +
                                    (info.param.bgra_buffer ? "_bgra" : "_rgba");
                         });

TEST(MftFormat, AVersionOneAdvanceIsComputedInSixteenBits) {
    ByteWriter w;
    // Encoding "X" is not UTF-8, and the header values are zero; the 256 zero bytes are the filler
    // every old version needs.
    w.text("QOR_Font_v1").text("X").put<int32_t>(0).put<int32_t>(0).put<int32_t>(0).fill(256, 0);
    for (int n = 0; n < 256; ++n) {
        // The y offset and the unchecked int16 that follows it; version 1 has no x offset.
        w.put<int16_t>(0).put<int16_t>(0);
        // Glyph 0 claims 65535 columns and no rows: its advance wraps to 0.
        w.put<uint16_t>(n == 0 ? 0xFFFF : 0).put<uint16_t>(0);
    }
    OwnedFont font;
    ASSERT_TRUE(read_bytes(&font, w.bytes));
    EXPECT_EQ(font.glyphs[0].advance, 0);
    // A zero width gives 0 + 1.
    EXPECT_EQ(font.glyphs[1].advance, 1);
}

TEST(MftFormat, OnlyTheExactTextUtf8MarksAUtf8Font) {
    // The match is case-sensitive and allows no trailing space.
    const std::pair<std::string, bool> cases[] = {
        {"UTF-8", true}, {"utf-8", false}, {"UTF-8 ", false}, {"LATIN-1", false}, {"", false}};
    for (const auto& [encoding, utf8] : cases) {
        OwnedFont font;
        ASSERT_TRUE(read_bytes(&font, old_version_file(3, encoding))) << encoding;
        EXPECT_EQ(bool(font.utf8), utf8) << encoding;
    }
}

// A UTF-8 font of three glyphs: one with a kerning row and pixels, one without a row
// but with a width and no rows, one empty.
void fill_sample(Font& font, bool bgra) {
    font.utf8 = 1;
    font.base = 20;
    font.height = 22;
    font.line_height = 25;
    // A failing ASSERT here returns from this void function only; the calling test then goes on
    // with a half-filled font.
    ASSERT_TRUE(font::reset_glyph_table(&font, 3));
    const int32_t ids[] = {0x41, 0x3A9, 0x20};
    for (int i = 0; i < 3; ++i) {
        Glyph& g = font.glyphs[i];
        g.id = ids[i];
        g.x_offset = int16_t(-i);
        g.y_offset = int16_t(3 + i);
        g.advance = int16_t(9 + i);
    }
    Glyph& a = font.glyphs[0];
    a.kerning = static_cast<int8_t*>(std::malloc(3));
    // Entries near both int8 limits check that the sign survives the round trip; the row is as
    // long as the glyph count, 3.
    a.kerning[0] = -2, a.kerning[1] = 120, a.kerning[2] = -120;
    a.image.width = a.image.pixel_width = 2;
    a.image.height = a.image.pixel_height = 3;
    a.image.flags = MV_BITMAP_HAS_ALPHA;
    a.image.pixels = static_cast<uint32_t*>(std::malloc(2 * 3 * 4));
    auto* p = reinterpret_cast<uint8_t*>(a.image.pixels);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x, p += 4) {
            const Channels c = pattern(x, y);
            // The pixels are stored in whichever buffer order the writer will run under.
            p[0] = bgra ? c.b : c.r, p[1] = c.g, p[2] = bgra ? c.r : c.b, p[3] = c.a;
        }
    // A width with no height must round-trip as a width with no pixels.
    font.glyphs[1].image.width = 5;  // no rows: no pixels
}

struct RoundTripCase {
    bool write_bgra;
    bool read_bgra;
};

TEST(MftFormat, VersionSixReadsBackEveryFieldWhateverTheBufferOrder) {
    // The last two cases write in one buffer order and read in the other, so the file must not
    // depend on the buffer order.
    const RoundTripCase cases[] = {{false, false}, {true, true}, {true, false}, {false, true}};
    for (const auto [write_bgra, read_bgra] : cases) {
        SCOPED_TRACE(std::to_string(write_bgra) + std::to_string(read_bgra));
        OwnedFont source;
        fill_sample(source, write_bgra);
        std::vector<uint8_t> bytes;
        {
            PixelOrderScope order(write_bgra);
            // The write scope ends here, before the read scope opens below.
            bytes = font::mft_bytes(&source);
        }
        // The writer leaves the buffer as it was.
        EXPECT_EQ(pixel(source.glyphs[0], 1, 2, write_bgra), pattern(1, 2));
        // Header 12 + 6 + 12 + 4; records 11 + 4 each, the first with its row and pixels.
        EXPECT_EQ(bytes.size(), size_t(34 + 3 * 15 + 3 + 2 * 3 * 4));

        // This order lasts to the end of the loop body, covering the read and the pixel checks.
        PixelOrderScope order(read_bgra);
        OwnedFont read;
        ASSERT_TRUE(read_bytes(&read, bytes));
        EXPECT_TRUE(read.utf8);
        EXPECT_EQ(read.base, 20);
        EXPECT_EQ(read.height, 22);
        EXPECT_EQ(read.line_height, 25);
        ASSERT_EQ(read.glyph_count, 3);
        for (int i = 0; i < 3; ++i) {
            const Glyph& want = source.glyphs[i];
            const Glyph& got = read.glyphs[i];
            EXPECT_EQ(got.id, want.id);
            EXPECT_EQ(got.x_offset, want.x_offset);
            EXPECT_EQ(got.y_offset, want.y_offset);
            EXPECT_EQ(got.advance, want.advance);
            // Glyphs 1 and 2 were written without a row, yet read back with zeros, three entries
            // each.
            ASSERT_NE(got.kerning, nullptr) << "a glyph written without a row reads a row of zeros";
            for (int p = 0; p < 3; ++p) EXPECT_EQ(got.kerning[p], want.kerning ? want.kerning[p] : 0);
        }
        const Glyph& a = read.glyphs[0];
        ASSERT_EQ(a.image.width, 2);
        ASSERT_EQ(a.image.height, 3);
        EXPECT_TRUE(a.image.flags & MV_BITMAP_HAS_ALPHA);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 2; ++x) EXPECT_EQ(pixel(a, x, y, read_bgra), pattern(x, y));
        EXPECT_EQ(read.glyphs[1].image.pixels, nullptr);
        EXPECT_EQ(read.glyphs[1].image.width, 5);
        EXPECT_EQ(read.glyphs[1].image.height, 0);
    }
}

TEST(MftFormat, ASingleByteFontIsWrittenAsLatin1) {
    OwnedFont font;
    ASSERT_TRUE(font::reset_glyph_table(&font, 0));
    const auto bytes = font::mft_bytes(&font);
    // 12 bytes of magic and 8 of "LATIN-1" with their terminating zeros.
    const std::string text(bytes.begin(), bytes.begin() + 20);
    EXPECT_EQ(text, std::string("QOR_Font_v6\0LATIN-1\0", 20));
}

std::vector<uint8_t> v6_header(int32_t count, const std::string& encoding = "UTF-8") {
    ByteWriter w;
    // Base 1, height 2, line height 3, then the glyph count the records must match.
    w.text("QOR_Font_v6").text(encoding).put<int32_t>(1).put<int32_t>(2).put<int32_t>(3).put<int32_t>(count);
    return w.bytes;
}

TEST(MftFormat, DamagedFilesFailWithinTheirBytes) {
    auto append = [](std::vector<uint8_t> head, const ByteWriter& tail) {
        head.insert(head.end(), tail.bytes.begin(), tail.bytes.end());
        return head;
    };
    ByteWriter one_glyph_kerned;  // id, offsets, has_kerning 1 and a row of 2 for a count of 1
    // The record stops after the kerning flag, so the promised row lies past the file's end.
    one_glyph_kerned.put<int32_t>(65).put<int16_t>(0).put<int16_t>(0).put<int16_t>(5).put<uint8_t>(1);
    ByteWriter huge_image;
    huge_image.put<int32_t>(65).put<int16_t>(0).put<int16_t>(0).put<int16_t>(5).put<uint8_t>(0);
    // 65535 x 65535 pixels of 4 bytes claim about 17 GB while 64 bytes follow; the read must fail.
    huge_image.put<uint16_t>(0xFFFF).put<uint16_t>(0xFFFF).fill(64, 1);
    // Versions outside 1 to 6, a wrong magic, an encoding without its zero, an encoding of 512
    // characters, counts beyond the file or below zero, and a truncated version 5 header must all
    // fail.
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"version 7", ByteWriter().text("QOR_Font_v7").text("UTF-8").fill(16, 0).bytes},
        {"version 0", ByteWriter().text("QOR_Font_v0").text("UTF-8").fill(16, 0).bytes},
        {"other magic", ByteWriter().text("PNG_Font_v6").text("UTF-8").fill(16, 0).bytes},
        {"shorter than the magic", ByteWriter().text("QOR_Fo").bytes},
        {"no zero after the encoding", ByteWriter().text("QOR_Font_v6").fill(40, 'A').bytes},
        {"encoding of 512", ByteWriter().text("QOR_Font_v6").text(std::string(512, 'x')).fill(16, 0).bytes},
        {"glyph count past the file", append(v6_header(100000), ByteWriter().fill(200, 0))},
        {"negative glyph count", append(v6_header(-1), ByteWriter().fill(200, 0))},
        {"kerning row past the end", append(v6_header(1), one_glyph_kerned)},
        {"huge glyph image", append(v6_header(1), huge_image)},
        {"version 5 without its reserved bytes", ByteWriter().text("QOR_Font_v5").text("A").fill(12, 0).bytes},
    };
    for (const auto& [what, bytes] : cases) {
        OwnedFont font;
        EXPECT_FALSE(read_bytes(&font, bytes)) << what;
    }
    OwnedFont longest;
    // With count 0 no records follow, so only the encoding length is tested; 511 characters pass
    // where 512 fail.
    EXPECT_TRUE(read_bytes(&longest, v6_header(0, std::string(511, 'x')))) << "511 characters are allowed";
}

TEST(MftFormat, KerningOfLargeTablesIsKeptOnlyWhereTheFileHasIt) {
    // 3000 glyphs of 13 bytes each, one of them with its row of 3000: a zero row for
    // every glyph would take 9 MB for a file of 42 KB.
    constexpr int32_t kCount = 3000;
    ByteWriter file;
    file.bytes = v6_header(kCount);
    for (int32_t i = 0; i < kCount; ++i) {
        file.put<int32_t>(0x4E00 + i).put<int16_t>(0).put<int16_t>(0).put<int16_t>(5);
        file.put<uint8_t>(i == 7 ? 1 : 0);
        // The 0xFE bytes read back as int8 -2.
        if (i == 7) file.fill(kCount, 0xFE);
        file.put<uint16_t>(0).put<uint16_t>(0);
    }
    OwnedFont font;
    ASSERT_TRUE(read_bytes(&font, file.bytes));
    ASSERT_EQ(font.glyph_count, kCount);
    int32_t rows = 0;
    // Only glyph 7 should own a row; every other glyph stays null.
    for (int32_t i = 0; i < kCount; ++i) rows += font.glyphs[i].kerning != nullptr ? 1 : 0;
    EXPECT_EQ(rows, 1);
    ASSERT_NE(font.glyphs[7].kerning, nullptr);
    EXPECT_EQ(font.glyphs[7].kerning[kCount - 1], -2);
}

TEST(MftFormat, EveryCutOfAValidFileFails) {
    OwnedFont source;
    fill_sample(source, false);
    const auto v6 = font::mft_bytes(&source);
    const auto v4 = old_version_file(4);
    for (const auto* bytes : {&v6, &v4}) {
        // Each of the first 300 cut lengths is tried, then every 97th; the sample v6 file is
        // shorter than 300 bytes, so each of its prefixes is tried, including the empty one.
        for (size_t cut = 0; cut < bytes->size(); cut += (cut < 300 ? 1 : 97)) {
            OwnedFont font;
            ASSERT_FALSE(read_bytes(&font, std::vector<uint8_t>(bytes->begin(), bytes->begin() + cut))) << cut;
        }
        OwnedFont whole;
        // The whole file must read, so each failure above comes from the cut alone.
        EXPECT_TRUE(read_bytes(&whole, *bytes));
    }
}

TEST(MftFormat, RereadingReplacesTheTable) {
    OwnedFont font;
    // The font first holds 256 glyphs from a version 5 file.
    ASSERT_TRUE(read_bytes(&font, old_version_file(5)));
    OwnedFont source;
    fill_sample(source, false);
    ASSERT_TRUE(read_bytes(&font, font::mft_bytes(&source)));
    // The second read leaves 3 glyphs, not 256, and they are the new file's.
    EXPECT_EQ(font.glyph_count, 3);
    EXPECT_EQ(font.glyphs[1].id, 0x3A9);
}

}  // namespace
}  // namespace mirvo::test
