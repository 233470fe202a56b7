// The memory estimates and the resource listing over a known set of bitmaps and
// sounds: blank bitmaps with and without their pixels kept, a small sound and one
// large enough to be taken for music.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "../font/mft_test_support.h"
#include "command_run.h"
#include "font/mft_format.h"
#include "image/pixel_buffer.h"
#include "platform/input_state.h"
#include "runtime/log.h"

namespace mirvo::test {
namespace {

// A single-byte font file whose glyphs 'A' to 'C' have 2 x 3 images.
void write_font(const std::filesystem::path& path) {
    OwnedFont font;
    font.base = 14;
    font.height = 16;
    font.line_height = 20;
    font::reset_glyph_table(&font, 256);
    for (int i = 0; i < 256; ++i) {
        Glyph& glyph = font.glyphs[i];
        glyph.id = i;
        glyph.advance = 3;
        if (i < 'A' || i > 'C') continue;
        glyph.image.width = 2;
        glyph.image.height = 3;
        glyph.image.pixels = image::allocate_decoded_pixels(2, 3);
        std::memset(glyph.image.pixels, 0xFF, 2 * 3 * 4);
    }
    const std::vector<uint8_t> bytes = font::mft_bytes(&font);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// Three bitmaps (64x32 with its pixels not yet given to the renderer, 100x50 with its
// pixels and its texture, a 32x16 render target with its texture only) and two
// sounds whose back-end memory is 2048 and 5000000 bytes, and the font above.
void make_resources(CoreHarness& harness) {
    MirvoInterface& mv = *harness.mv();
    write_font(harness.folder / "res" / "fonts" / "small.mft");
    ASSERT_NE(mv.GetFont("fonts/small.mft"), nullptr);
    mv.CreateBitmap("a", 64, 32, 0);
    Bitmap* b = mv.CreateBitmap("b", 100, 50, 0);
    mv.SetBitmapCacheMode(b, MV_CACHE_RENDERER);  // uploads it; a blank bitmap keeps its pixels
    mv.CreateBitmap("rt", 32, 16, 1);
    Sound* beep = mv.GetSound("beep");
    Sound* theme = mv.GetSound("theme");
    ASSERT_NE(beep, nullptr);
    ASSERT_NE(theme, nullptr);
    beep->memory_bytes = 2048;  // what a sound back end would report
    theme->memory_bytes = 5000000;
}

// The log's lines from "Listing Resource Usage." on (the log takes a heading's
// leading line feed for its line break).
std::vector<std::string> listing_lines() {
    std::vector<std::string> lines;
    bool listing = false;
    for (const runtime::LogEntry& entry : runtime::log_history()) {
        if (entry.text == "Listing Resource Usage.") listing = true;
        if (listing) lines.push_back(entry.text);
    }
    return lines;
}

TEST(ResourceUsage, ListsEveryResourceWithItsMemoryTotalsAndTheLargestFirst) {
    CommandRun run;
    std::vector<std::string> lines;
    run.run([&] {
        make_resources(run.harness);
        run.command("ListResourceUsage", nullptr);
        lines = listing_lines();
    });
    char state_line[64];
    std::snprintf(state_line, sizeof state_line, "MIRVO state size is %.1fKB.",
                  static_cast<double>(sizeof(runtime::CoreState)) / 1024.0);
    const std::vector<std::string> expected = {
        "Listing Resource Usage.",
        "Bitmaps:",
        "Bitmap #000 64x32 'a' refc=1 sysmem=8.0KB gpumem=0.0KB texture=0x0",
        "Bitmap #001 100x50 'b' refc=1 sysmem=19.5KB gpumem=19.5KB texture=100x50",
        "Bitmap #002 32x16 'rt' refc=1 gpumem=2.0KB  texture=32x16",
        "Sounds:",
        "Sound #000 'beep' sysmem=2.0KB",
        "Sound #001 'theme' sysmem=4882.8KB",
        "Assuming Sound #001 'theme' is music and not counting its memory",
        "Fonts:",
        "Font #000 'fonts/small.mft' sysmem=0.1KB gpumem=0.1KB ",
        "Total 49.1KB allocated for bitmaps in (system+gpu) memory.",
        "Total 2.0KB allocated for sounds in system memory.",
        "Total 0.1KB allocated for fonts in (system+gpu) memory.",
        "Total 51.2KB allocated for all resources.",
        state_line,
        "TOP6 Memory Hogs",
        "#001 SND 4883KB theme",
        "#002 GFX 39KB 100x50 b",
        "#003 GFX 8KB 64x32 a",
        "#004 GFX 2KB 32x16 rt",
        "#005 SND 2KB beep",
        "#006 FNT 0KB fonts/small.mft",
    };
    EXPECT_EQ(lines, expected);
}

TEST(ResourceUsage, MemoryEstimatesArePublishedAsInputStates) {
    CommandRun run;
    std::vector<int32_t> states;
    run.run([&] {
        make_resources(run.harness);
        run.command("RefreshMemUsageEstimates", nullptr);
        for (int32_t code = 2001; code <= 2005; ++code) states.push_back(platform::stored_input_state(code));
    });
    // System pixels, textures, pixels of what has a texture, sounds without music,
    // total; the font's three glyphs add 72 bytes of pixels and 72 of textures.
    EXPECT_EQ(states, (std::vector<int32_t>{28192 + 72, 22048 + 72, 22048 + 72, 2048, 52288 + 144}));
}

TEST(ResourceUsage, TheListOfHogsStopsAtFifty) {
    CommandRun run;
    std::vector<std::string> lines;
    run.run([&] {
        for (int i = 0; i < 60; ++i) run.harness.mv()->CreateBitmap(("bitmap" + std::to_string(i)).c_str(), 1 + i, 1, 0);
        run.command("ListResourceUsage", nullptr);
        lines = listing_lines();
    });
    size_t heading = 0;
    while (heading < lines.size() && lines[heading] != "TOP50 Memory Hogs") ++heading;
    ASSERT_LT(heading, lines.size());
    EXPECT_EQ(lines.size() - heading - 1, 50u);
    EXPECT_EQ(lines[heading + 1], "#001 GFX 0KB 60x1 bitmap59");
}

}  // namespace
}  // namespace mirvo::test
