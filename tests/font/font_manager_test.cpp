// The font table on a running core with the recording renderer: counting and
// hibernation, freeing and the 32 slots, glyph textures and their return after the
// renderer is rebuilt, uploads from other threads, the manifest's height, fonts
// generated from their description and saved, and saves that fail midway.
#include "font/font_manager.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "../render/render_run.h"
#include "font/mft_format.h"
#include "fs/roots.h"
#include "image/pixel_buffer.h"
#include "mft_test_support.h"
#include "strip_tga.h"

namespace mirvo::test {
namespace {

namespace stdfs = std::filesystem;

// A single-byte font of 256 glyphs, height 16 and line height 20, whose glyphs 'A'
// onwards (`with_pixels` of them) have 2 x 3 images; or a version 6 font of
// `count` glyphs of 1 x 1 pixel each.
std::string font_bytes(int with_pixels, int count = 256) {
    OwnedFont font;
    font.base = 14;
    font.height = 16;
    font.line_height = 20;
    font::reset_glyph_table(&font, count);
    for (int i = 0; i < count; ++i) {
        Glyph& glyph = font.glyphs[i];
        glyph.id = i;
        glyph.advance = 3;
        // With 256 glyphs only the with_pixels glyphs from 'A' on get images; any other count
        // gives every glyph one.
        const bool image = count == 256 ? (i >= 'A' && i < 'A' + with_pixels) : true;
        if (!image) continue;
        glyph.image.width = count == 256 ? 2 : 1;
        glyph.image.height = count == 256 ? 3 : 1;
        glyph.image.pixels = image::allocate_decoded_pixels(glyph.image.width, glyph.image.height);
        // Every byte is 0xFF, so each pixel is white and fully opaque.
        std::memset(glyph.image.pixels, 0xFF, size_t(glyph.image.width) * glyph.image.height * 4);
    }
    const std::vector<uint8_t> bytes = font::mft_bytes(&font);
    return std::string(bytes.begin(), bytes.end());
}

struct FontRun : RenderRun {
    explicit FontRun(bool reference_counting, const std::string& application_keys = "") {
        // The counting flag is passed into the program interface before start;
        // PRINT_REFERENCE_COUNT_CHANGES makes the count changes appear in the log the tests read.
        harness.configure = [reference_counting](ProgramInterface& prog) {
            prog.reference_counting = reference_counting ? 1 : 0;
        };
        harness.prog_xml = scripted_game_xml(
            "reference_resolution=\"640x480\" features=\"PRINT_REFERENCE_COUNT_CHANGES\" " +
                application_keys,
            "resolutions=\"640x480,1280x720\"");
    }
    void write(const std::string& name, const std::string& bytes) const {
        const auto path = harness.folder / "res" / name;
        stdfs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    MirvoInterface* mv() const { return harness.mv(); }
    bool logged_part(const std::string& text) const {
        for (const auto& line : harness.log_texts())
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    int boxes(const std::string& text) const {
        int count = 0;
        for (const auto& box : harness.host.boxes()) count += box.text == text;
        return count;
    }
    // Sums the hw.loaded flags, i.e. the glyphs whose texture is on the renderer.
    int loaded_glyphs(const Font* font) const {
        int loaded = 0;
        for (int i = 0; i < font->glyph_count; ++i) loaded += font->glyphs[i].image.hw.loaded;
        return loaded;
    }
};

// Counts the log lines that contain the text, for things that must happen exactly once or twice.
int count_lines_of(const FontRun& run, const std::string& part) {
    int count = 0;
    for (const auto& line : run.harness.log_texts()) count += line.find(part) != std::string::npos;
    return count;
}

TEST(FontManager, GetFontCountsOnceLoadFontEveryTimeAndAFontAtZeroHibernates) {
    FontRun run(true);
    run.write("fonts/a.mft", font_bytes(3));
    Font* first = nullptr;
    Font* again = nullptr;
    Font* loaded = nullptr;
    Font* woken = nullptr;
    int16_t counts[5] = {};
    int live_while_hibernating = -1;
    bool pixels_kept = false;
    run.run([&](int) {
        MirvoInterface* mv = run.mv();
        // Counts through the calls: the first GetFont gives 1, the second keeps 1, LoadFont makes
        // 2, two releases 0, the waking GetFont stays 0, and the last release would give -1 but is
        // put back to 0.
        first = mv->GetFont("fonts/a.mft");
        again = mv->GetFont("fonts/a.mft");
        counts[0] = first->ref_count;
        loaded = mv->LoadFont("fonts/a.mft");
        counts[1] = first->ref_count;
        mv->ReleaseFont(first);
        mv->ReleaseFont(first);
        counts[2] = first->ref_count;
        // With three glyph images, three textures are expected still alive while the font
        // hibernates.
        live_while_hibernating = int(run.renderer.live_textures.size());
        woken = mv->GetFont("fonts/a.mft");
        counts[3] = woken->ref_count;
        pixels_kept =
            woken->glyphs['A'].image.pixels != nullptr && woken->glyphs['A'].image.hw.loaded;
        mv->ReleaseFont(woken);
        counts[4] = woken->ref_count;
        return false;
    });
    EXPECT_EQ(again, first);
    EXPECT_EQ(loaded, first);
    EXPECT_EQ(woken, first);
    EXPECT_EQ(counts[0], 1) << "GetFont counts a font it made once";
    EXPECT_EQ(counts[1], 2) << "LoadFont counts every call";
    EXPECT_EQ(counts[2], 0);
    EXPECT_EQ(counts[3], 0) << "GetFont does not count a font it made, even when hibernating";
    EXPECT_EQ(counts[4], 0) << "a count below zero is put back to zero";
    EXPECT_EQ(live_while_hibernating, 3) << "a hibernating font keeps its textures";
    EXPECT_TRUE(pixels_kept);
    EXPECT_TRUE(run.logged_part("'fonts/a.mft' ref count = 1 (GetFont)"));
    EXPECT_TRUE(run.logged_part("'fonts/a.mft' ref count++: now 2"));
    EXPECT_TRUE(run.logged_part("ReleaseFont 'fonts/a.mft' ref count--: now 0"));
    EXPECT_TRUE(run.logged_part("Hibernating Font 'fonts/a.mft'.."));
    EXPECT_TRUE(run.logged_part("(16px)"));
    EXPECT_EQ(run.boxes("Releasing font 'fonts/a.mft' too many times: ref counting will get messed "
                        "up. NOTE: font "
                        "has been accessed using GetFont which increses ref count by 1 once."),
              1);
    EXPECT_EQ(run.boxes("Font 'fonts/a.mft' reference count less than zero."), 1);
    EXPECT_TRUE(run.renderer.live_textures.empty()) << "the textures go at shutdown";
    EXPECT_EQ(run.renderer.bad_frees, 0);
}

TEST(FontManager, WithoutCountingAReleaseFreesTheFontAndTheTableHoldsThirtyTwo) {
    FontRun run(false);
    run.write("fonts/a.mft", font_bytes(3));
    Font* fonts[33] = {};
    Font* reused = nullptr;
    int uploads = 0, live_after_release = -1;
    bool slot_freed = false, placeholder_atlas = true;
    run.run([&](int) {
        MirvoInterface* mv = run.mv();
        fonts[0] = mv->GetFont("fonts/a.mft");
        uploads = run.renderer.uploads;
        // Slot 0 holds a.mft, so the names "!NONE/1" to "!NONE/32" fill slots 1 to 31 and the 32nd
        // name finds no slot.
        for (int i = 1; i < 33; ++i) fonts[i] = mv->GetFont(("!NONE/" + std::to_string(i)).c_str());
        placeholder_atlas = mv->RecreateFontAtlas(fonts[1]) != 0;
        mv->ReleaseFont(fonts[0]);
        slot_freed = font::font_slots()[0].name == nullptr;
        live_after_release = int(run.renderer.live_textures.size());
        // Slot 0 was freed by the release, so the next new font is expected to take it.
        reused = mv->GetFont("!NONE/again");
        return false;
    });
    EXPECT_EQ(uploads, 3) << "one texture for each glyph with pixels";
    EXPECT_NE(fonts[31], nullptr);
    EXPECT_EQ(fonts[32], nullptr);
    EXPECT_EQ(run.boxes("Out of free fonts."), 1);
    EXPECT_FALSE(placeholder_atlas) << "an empty font has nothing for the renderer";
    EXPECT_TRUE(slot_freed);
    EXPECT_EQ(live_after_release, 0);
    EXPECT_EQ(reused, &font::font_slots()[0]);
    EXPECT_TRUE(run.logged_part("Releasing font 'fonts/a.mft'..."));
    EXPECT_EQ(run.renderer.bad_frees, 0);
}

TEST(FontManager, GlyphTexturesReturnWhenTheRendererIsRebuilt) {
    FontRun run(true);
    run.write("fonts/a.mft", font_bytes(5));
    // With the first Reset answered false, the mode change has to rebuild the renderer and upload
    // the five glyphs again.
    run.renderer.reset_answers = {false};  // the mode change rebuilds window and renderer
    Font* font = nullptr;
    int before = 0;
    run.run([&](int frame) {
        MirvoInterface* mv = run.mv();
        if (frame == 0) {
            font = mv->GetFont("fonts/a.mft");
            before = run.renderer.uploads;
            ParameterBlock block = run.harness.program()->parameters;
            // Only windowed changes; the resolution stays the same.
            block.windowed = 0;  // full screen at the size it has
            mv->SetVideoMode(block);
        }
        // Frames 0, 1 and 2 run, giving the rebuild time to finish before shutdown.
        return frame < 2;
    });
    EXPECT_EQ(before, 5);
    EXPECT_EQ(run.renderer.uploads, 10) << "uploaded again on the new renderer";
    // Five textures freed with the old renderer and five at shutdown.
    EXPECT_EQ(run.renderer.frees, 10) << "freed with the old renderer and at shutdown";
    EXPECT_EQ(run.renderer.bad_frees, 0) << "no texture of the old renderer freed on the new one";
    EXPECT_EQ(run.renderer.calls_starting("Reset(").size(), 1u);
    EXPECT_TRUE(run.logged_part("Font 'fonts/a.mft' Reference count 1 at exit, releasing..."));
}

TEST(FontManager, AFontAskedForOnAnotherThreadIsUploadedByTheNextFrame) {
    FontRun run(true);
    run.write("fonts/a.mft", font_bytes(4));
    Font* font = nullptr;
    int live_after_load = -1, loaded_next_frame = 0;
    run.run([&](int frame) {
        if (frame == 0) {
            // The font is loaded on another thread and joined, so the frame sees it fully read but
            // not uploaded.
            std::thread worker([&] { font = run.mv()->GetFont("fonts/a.mft"); });
            worker.join();
            live_after_load = int(run.renderer.live_textures.size());
            // Returning true asks for one more frame, in which the uploads are expected.
            return true;
        }
        loaded_next_frame = run.loaded_glyphs(font);
        return false;
    });
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(live_after_load, 0) << "another thread does not upload";
    EXPECT_EQ(loaded_next_frame, 4);
    // The slot is read after shutdown, where its name is expected cleared.
    EXPECT_EQ(font->name, nullptr) << "freed at shutdown";
}

TEST(FontManager, ThreadsAskingForOneFontTogetherAllGetItComplete) {
    FontRun run(true);
    run.write("fonts/a.mft", font_bytes(4));
    constexpr int kThreads = 4;
    Font* got[kThreads] = {};
    bool complete[kThreads] = {};
    run.run([&](int) {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                // All four threads call LoadFont at once; each checks the font as soon as its call
                // returns, so a thread given the slot before reading ended would see it
                // incomplete.
                got[t] = run.mv()->LoadFont("fonts/a.mft");
                complete[t] = got[t]->glyph_count == 256 && got[t]->height == 16 &&
                              got[t]->glyphs['A' + 3].image.pixels != nullptr;
            });
        for (auto& thread : threads) thread.join();
        return false;
    });
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(got[t], got[0]);
        EXPECT_TRUE(complete[t]) << "thread " << t << " saw the font before its load ended";
    }
    // One caching line shows the file was read once for all four threads.
    EXPECT_EQ(count_lines_of(run, "..caching font 'fonts/a.mft' "), 1) << "loaded once";
}

TEST(FontManager, TheManifestHeightScalesTheFont) {
    FontRun run(true, "manifest=\"sizes.xml\"");
    run.write("fonts/a.mft", font_bytes(1));
    run.write("fonts/b.mft", font_bytes(1));
    // The manifest asks for 32 for a.mft, twice its file height of 16, and 1 for b.mft.
    run.write(
        "sizes.xml",
        "<?xml version=\"1.0\"?>\n<m>\n<array id=\"SIZES\">\n<node id=\"fonts/a.mft\" h=\"32\"/>\n"
        "<node id=\"fonts/b.mft\" h=\"1\"/>\n</array>\n</m>\n");
    float scale = 0, unscaled = 0;
    int32_t height = 0, line_height = 0, glyph_height = 0, b_height = 0;
    run.run([&](int) {
        Font* a = run.mv()->GetFont("fonts/a.mft");
        scale = a->scale;
        height = a->height;
        line_height = a->line_height;
        glyph_height = a->glyphs['A'].image.height;
        Font* b = run.mv()->GetFont("fonts/b.mft");
        unscaled = b->scale;
        b_height = b->height;
        return false;
    });
    EXPECT_FLOAT_EQ(scale, 2.0f);
    EXPECT_EQ(height, 32);
    // The line height scales with it: 20 x 2 = 40.
    EXPECT_EQ(line_height, 40);
    EXPECT_EQ(glyph_height, 3) << "glyphs stay in file pixels";
    EXPECT_TRUE(run.logged_part("(32px)"));
    EXPECT_FLOAT_EQ(unscaled, 1.0f) << "a height of 1 or less is no override";
    EXPECT_EQ(b_height, 16);
}

void write_strip_font(const FontRun& run) {
    // Column 0 is one block for 'I' (1 x 3); columns 2 to 4 are 'O' (3 x 3); column 1 is the gap.
    run.write("fonts/strip.tga", strip_tga({"#.###", "#.#.#", "#.###"}));
    run.write("fonts/s.mft.xml",
              "<?xml version=\"1.0\"?>\n<root>\n<array id=\"settings\">\n <node id=\"INPUT\" "
              "bitmap=\"strip.tga\"/>\n"
              "</array>\n<array id=\"glyphs\">\n <node id=\"73\"/>\n <node "
              "id=\"79\"/>\n</array>\n</root>\n");
}

TEST(FontManager, AFontWithoutItsFileIsGeneratedSavedAndThenRead) {
    FontRun run(false);
    write_strip_font(run);
    int32_t o_width = 0, height = 0;
    bool saved_file = false;
    run.run([&](int) {
        Font* font = run.mv()->GetFont("fonts/s.mft");
        o_width = font->glyphs['O'].image.width;
        height = font->height;
        saved_file = stdfs::exists(fs::host_path("user://fonts/s.mft"));
        run.mv()->ReleaseFont(font);
        font = run.mv()->GetFont("fonts/s.mft");  // read from the saved file this time
        return false;
    });
    EXPECT_EQ(o_width, 3);
    EXPECT_EQ(height, 3);
    EXPECT_TRUE(saved_file);
    EXPECT_EQ(count_lines_of(run, "Attempting to generate font from source 'fonts/s.mft.xml'"), 1);
    EXPECT_EQ(count_lines_of(run, "..saving font 'user://fonts/s.mft'.."), 1);
    // Both loads log the height, while generation and saving each happen once; two glyphs uploaded
    // on each load make four uploads.
    EXPECT_EQ(count_lines_of(run, "(3px)"), 2);
    EXPECT_EQ(run.renderer.uploads, 4);
}

TEST(FontManager, AFontThatCannotBeMadeIsReturnedEmptyWithItsReason) {
    FontRun run(true);
    Font* font = nullptr;
    run.run([&](int) {
        font = run.mv()->GetFont("fonts/none.mft");
        // Checked inside the frame, while the font is still in its slot: an empty font of 256
        // glyphs and height 0.
        EXPECT_EQ(font->height, 0);
        EXPECT_EQ(font->glyph_count, 256);
        return false;
    });
    EXPECT_NE(font, nullptr);
    EXPECT_TRUE(run.logged_part("failed: bad or unfound file"));
    EXPECT_EQ(run.boxes("Unable to load font 'fonts/none.mft'."), 1);
}

struct GlyphLimitCase {
    int glyphs;
    int popups;
};

TEST(FontManager, AnAtlasTakesAtMost4096GlyphImages) {
    // 4096 images fit without a message; one more raises a single popup. The atlas switch is not
    // turned on here, so every glyph still gets its own texture.
    for (const GlyphLimitCase& c : {GlyphLimitCase{4096, 0}, GlyphLimitCase{4097, 1}}) {
        FontRun run(true);
        run.write("fonts/many.mft", font_bytes(0, c.glyphs));
        run.run([&](int) {
            run.mv()->GetFont("fonts/many.mft");
            return false;
        });
        const std::string popup =
            "MVI_RecreateFontAtlas too many glyphs (" + std::to_string(c.glyphs) +
            ") in font 'fonts/many.mft' for bitmap buffer. Ignoring some of them.\n";
        EXPECT_EQ(run.boxes(popup), c.popups) << c.glyphs;
        EXPECT_EQ(run.renderer.uploads, c.glyphs) << "every glyph gets its own texture";
    }
}

std::string file_text(const stdfs::path& path) {
    // Reads the whole file in binary mode; a missing file gives an empty string.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A process limit on file sizes makes the write fail partway, as a full disk would.
TEST(FontManager, ASaveThatFailsMidwayLeavesTheOldFileOrNothing) {
    FontRun run(false);
    write_strip_font(run);
    const std::string kept = font_bytes(1);
    bool replaced = true, created = true;
    stdfs::path user;
    run.run([&](int) {
        user = fs::host_path("user://fonts");
        stdfs::create_directories(user);
        // The old file is written before the limit is set, so it is complete.
        std::ofstream(user / "kept.mft", std::ios::binary) << kept;
        Font* font = run.mv()->GetFont("fonts/s.mft");
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the
        // process.
        auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old;
        // Writes past 4096 bytes then fail; the saved strip font is expected to be larger than
        // that.
        small.rlim_cur = 4096;
        setrlimit(RLIMIT_FSIZE, &small);
        replaced = run.mv()->SaveFont(font, "user://fonts/kept.mft");
        created = run.mv()->SaveFont(font, "user://fonts/new.mft");
        // The limit and the signal handler are put back before the frame ends, so later writes of
        // the harness are not cut.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previous);
        return false;
    });
    EXPECT_FALSE(replaced);
    EXPECT_FALSE(created);
    EXPECT_EQ(file_text(user / "kept.mft"), kept) << "the old file is untouched";
    EXPECT_FALSE(stdfs::exists(user / "new.mft"));
    // No file ending in ".part" may stay in the folder after the failed saves.
    for (const auto& entry : stdfs::directory_iterator(user))
        EXPECT_EQ(entry.path().string().find(".part"), std::string::npos) << entry.path();
    EXPECT_EQ(run.boxes("Failed to save font 'user://fonts/new.mft'\n"), 1);
}

}  // namespace
}  // namespace mirvo::test
