// Font files on a running core: SaveFont through the interface table, reading
// back through the file system, and the messages of missing, foreign and unsavable
// files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core_harness.h"
#include "font/mft_format.h"
#include "mft_test_support.h"

namespace mirvo::test {
namespace {

namespace stdfs = std::filesystem;

// Counts the message boxes whose text equals the given one exactly, so each expected text must
// carry the trailing newline the boxes end with.
int boxes_with(const CoreHarness& harness, const std::string& text) {
    const auto boxes = harness.host.boxes();
    return int(std::count_if(boxes.begin(), boxes.end(), [&](const auto& box) { return box.text == text; }));
}

// Unlike boxes_with, a substring of any one log line is enough.
bool log_contains(const CoreHarness& harness, const std::string& text) {
    for (const auto& line : harness.log_texts())
        if (line.find(text) != std::string::npos) return true;
    return false;
}

struct FontRun {
    CoreHarness harness;
    // The body runs once, from on_init, with developer mode on and a single frame; returning true
    // lets the run go on to that frame.
    explicit FontRun(std::function<void(MirvoInterface*)> body) {
        harness.boot.developer_mode = true;
        harness.frames = 1;
        harness.on_init = [this, body] {
            body(harness.mv());
            return true;
        };
    }
};

void write_res(const CoreHarness& harness, const std::string& name, const std::string& bytes) {
    const auto path = harness.folder / "res" / name;
    stdfs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(FontFile, SavedThroughTheTableAndReadBackByName) {
    bool saved = false, read = false;
    OwnedFont loaded;
    FontRun run([&](MirvoInterface* mv) {
        OwnedFont font;
        font.base = 7;
        font.height = 9;
        font.line_height = 11;
        // An ASSERT inside the lambda leaves only the lambda, so saved and read stay false and the
        // checks after the run fail.
        ASSERT_TRUE(font::reset_glyph_table(&font, 256));
        // Advances of i % 13 differ between neighbouring glyphs, so glyph 200 reading back 5 shows
        // that its own entry was saved and read.
        for (int i = 0; i < 256; ++i) font.glyphs[i].id = i, font.glyphs[i].advance = int16_t(i % 13);
        saved = mv->SaveFont(&font, "user://fonts/small.mft");
        loaded.name = strdup("user://fonts/small.mft");
        read = font::read_mft(&loaded);
    });
    ASSERT_EQ(run.harness.run(), 0);
    EXPECT_TRUE(saved);
    ASSERT_TRUE(read);
    EXPECT_TRUE(log_contains(run.harness, "..saving font 'user://fonts/small.mft'.."));
    EXPECT_FALSE(loaded.utf8);
    EXPECT_EQ(loaded.base, 7);
    EXPECT_EQ(loaded.line_height, 11);
    ASSERT_EQ(loaded.glyph_count, 256);
    EXPECT_EQ(loaded.glyphs[200].id, 200);
    EXPECT_EQ(loaded.glyphs[200].advance, 200 % 13);
}

TEST(FontFile, MissingForeignAndUnsavableFilesSayWhy) {
    // Every flag starts true, so each check passes only if its call really returned false.
    bool missing = true, foreign = true, saved = true, null_font = true;
    FontRun run([&](MirvoInterface* mv) {
        OwnedFont absent;
        absent.name = strdup("res://fonts/absent.mft");
        missing = font::read_mft(&absent);
        OwnedFont v7;
        v7.name = strdup("res://fonts/v7.mft");
        foreign = font::read_mft(&v7);
        saved = mv->SaveFont(&v7, "user://../up.mft");
        null_font = mv->SaveFont(nullptr, "user://x.mft");
    });
    // The length 18 keeps the two embedded NULs that the plain literal would stop at; sixteen zero
    // bytes follow. The expected box quotes only the text before the first NUL.
    write_res(run.harness, "fonts/v7.mft", std::string("QOR_Font_v7\0UTF-8\0", 18) + std::string(16, '\0'));
    ASSERT_EQ(run.harness.run(), 0);
    EXPECT_FALSE(missing);
    EXPECT_FALSE(foreign);
    EXPECT_FALSE(saved);
    EXPECT_FALSE(null_font);
    EXPECT_TRUE(log_contains(run.harness, "(not found)"));
    EXPECT_EQ(boxes_with(run.harness, "Font 'res://fonts/v7.mft' has unknown or bad header ('QOR_Font_v7')\n"), 1);
    EXPECT_EQ(boxes_with(run.harness, "Failed to save font 'user://../up.mft'\n"), 1);
}

}  // namespace
}  // namespace mirvo::test
