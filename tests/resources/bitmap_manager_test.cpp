// The bitmap manager on a running core with the scripted renderer: reference counts
// and their cap, hibernation by cache mode and the return of the same record, the
// full table, render targets across a re-initialisation, bad names and pointers,
// and the table's consistency after each case.
#include <gtest/gtest.h>

#include "bitmap_run.h"
#include "runtime/core_state.h"

namespace mirvo::test {
namespace {

// The second GetBitmapEx returns the same record without raising the count above 1. The first
// release takes it to 0, hibernating it and freeing its one texture. The second release goes below
// zero and raises two boxes. The upload count of 1 shows the second get did not upload again.
TEST(BitmapManager, GetBitmapCountsOnceAndTheSecondReleaseGoesBelowZero) {
    BitmapRun run;
    write_png(run.res() / "pic.png", 8, 4);
    Bitmap *first = nullptr, *second = nullptr;
    int16_t count_after_gets = -1, count_after_release = -1;
    int16_t state_after_release = -1;
    run.run([&](int) {
        first = run.mv()->GetBitmapEx("pic", 4);
        second = run.mv()->GetBitmapEx("pic", 4);
        count_after_gets = first->ref_count;
        run.mv()->ReleaseBitmap(first);
        count_after_release = first->ref_count;
        state_after_release = first->state;
        run.mv()->ReleaseBitmap(first);
        // The table is checked after the count has gone negative, to show that the extra release
        // left no broken entry.
        expect_table_consistent(run.renderer, "after the releases");
        return false;
    });
    EXPECT_EQ(first, second);
    EXPECT_EQ(count_after_gets, 1);
    EXPECT_EQ(count_after_release, 0);
    EXPECT_EQ(state_after_release, MV_BITMAP_CREATED) << "hibernated";
    EXPECT_EQ(run.boxes("Releasing bitmap 'pic' too many times"), 1);
    EXPECT_EQ(run.boxes("Bitmap 'pic' reference count less than zero."), 1);
    EXPECT_EQ(run.renderer.uploads, 1);
    EXPECT_EQ(run.renderer.frees, 1);
}

// 5000 loads stop at 4096 with a single box. A null name returns the "!NONE" placeholder, whose
// count stays 1 after four loads and a release, and which is never given pixels.
TEST(BitmapManager, LoadBitmapCapsTheCountAndPlaceholdersAreNeverCounted) {
    BitmapRun run;
    write_png(run.res() / "pic.png", 2, 2);
    int16_t count = 0, placeholder_count = 0;
    std::string placeholder_name;
    Bitmap* placeholder = nullptr;
    run.run([&](int) {
        Bitmap* bitmap = nullptr;
        for (int i = 0; i < 5000; ++i) bitmap = run.mv()->LoadBitmap("pic", 4);
        count = bitmap->ref_count;
        placeholder = run.mv()->LoadBitmap(nullptr, 4);
        for (int i = 0; i < 3; ++i) run.mv()->LoadBitmap(nullptr, 4);
        run.mv()->ReleaseBitmap(placeholder);
        placeholder_count = placeholder->ref_count;
        placeholder_name = placeholder->name;
        return false;
    });
    EXPECT_EQ(count, 4096);
    EXPECT_EQ(run.boxes("Bitmap 'pic' reference count suspiciously high: capping at 4096."), 1);
    EXPECT_EQ(placeholder_name, "!NONE");
    EXPECT_EQ(placeholder_count, 1);
    EXPECT_EQ(placeholder->pixels, nullptr) << "a placeholder is never loaded";
}

// Cache mode 2 keeps only pixels, 4 only the texture and 6 both. A release to 0 drops both but
// keeps the name and size. A reload returns the same pointer with whatever the mode keeps.
TEST(BitmapManager, HibernationDropsWhatTheCacheModeKeptAndTheSameRecordReturns) {
    struct Case {
        int32_t mode;
        bool pixels, texture;
    } cases[] = {{2, true, false}, {4, false, true}, {6, true, true}};
    for (const Case& c : cases) {
        BitmapRun run;
        write_png(run.res() / "pic.png", 6, 3);
        Bitmap *bitmap = nullptr, *again = nullptr;
        bool pixels_before = false, texture_before = false, pixels_after = true, texture_after = true;
        bool pixels_back = false, texture_back = false;
        std::string name_after;
        int32_t width_after = 0;
        uint32_t first_pixel = 0;
        run.run([&](int) {
            bitmap = run.mv()->LoadBitmap("pic", c.mode);
            pixels_before = bitmap->pixels != nullptr;
            texture_before = bitmap->hw.loaded != 0;
            run.mv()->ReleaseBitmap(bitmap);
            pixels_after = bitmap->pixels != nullptr;
            texture_after = bitmap->hw.loaded != 0 || bitmap->hw.renderer_data != nullptr;
            name_after = bitmap->name;
            width_after = bitmap->width;
            again = run.mv()->LoadBitmap("pic", c.mode);
            pixels_back = again->pixels != nullptr;
            texture_back = again->hw.loaded != 0;
            // pixels[1] is pixel (1, 0), the first row's second pixel.
            if (again->pixels != nullptr) first_pixel = again->pixels[1];
            expect_table_consistent(run.renderer, "mode " + std::to_string(c.mode));
            return false;
        });
        EXPECT_EQ(pixels_before, c.pixels) << c.mode;
        EXPECT_EQ(texture_before, c.texture) << c.mode;
        EXPECT_FALSE(pixels_after) << c.mode;
        EXPECT_FALSE(texture_after) << c.mode;
        EXPECT_EQ(name_after, "pic");
        EXPECT_EQ(width_after, 6) << "the size stays while hibernated";
        EXPECT_EQ(again, bitmap) << c.mode;
        EXPECT_EQ(pixels_back, c.pixels) << c.mode;
        EXPECT_EQ(texture_back, c.texture) << c.mode;
        if (c.pixels) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(&first_pixel);
            EXPECT_EQ(bytes[2], 1) << "pixel (1, 0) in B, G, R, A: red is x";
        }
        EXPECT_TRUE(run.harness.logged("Hibernating bitmap 'pic'.."));
    }
}

// Filling every table entry makes the next create return null with a box. Releasing entry 100
// frees it for a different name, so the used count is back at the table size after the late
// create.
TEST(BitmapManager, TheTableHoldsSevenHundredSixtyEightAndReusesFreedEntries) {
    BitmapRun run(false);
    Bitmap *overflow = nullptr, *reused = nullptr, *freed = nullptr;
    int32_t used = 0;
    run.run([&](int) {
        std::vector<Bitmap*> bitmaps;
        for (int i = 0; i < resources::kBitmapTableSize; ++i)
            bitmaps.push_back(run.mv()->CreateBitmap(("b" + std::to_string(i)).c_str(), 2, 2, 0));
        overflow = run.mv()->CreateBitmap("one too many", 2, 2, 0);
        freed = bitmaps[100];
        // Entry 100 had a count of 1, so one release frees it.
        run.mv()->ReleaseBitmap(freed);
        reused = run.mv()->CreateBitmap("late", 2, 2, 0);
        used = resources::bitmap_used_count();
        expect_table_consistent(run.renderer, "full table");
        return false;
    });
    EXPECT_EQ(overflow, nullptr);
    EXPECT_EQ(run.boxes(" ! Mirvo out of free bitmaps."), 1);
    EXPECT_EQ(reused, freed) << "the first free entry is taken again";
    EXPECT_EQ(used, resources::kBitmapTableSize);
}

// A second create of "canvas" returns the same record with count 2 and cache mode 6. Frame 7 of
// three shows frame 1 (7 = 2·3 + 1, width 11), and frame -4 shows frame 0 (width 10).
TEST(BitmapManager, CreateBitmapSharesANameAndSetBitmapFrameWraps) {
    BitmapRun run;
    Bitmap *first = nullptr, *second = nullptr;
    int16_t count = 0;
    uint8_t mode = 0;
    int32_t widths[2] = {};
    run.run([&](int) {
        first = run.mv()->CreateBitmap("canvas", 4, 4, 0);
        second = run.mv()->CreateBitmap("canvas", 4, 4, 0);
        count = first->ref_count;
        mode = first->cache_mode;
        // Three frames of widths 10, 11, 12 lent for the test.
        uint32_t* own_pixels = first->pixels;
        Bitmap frames[3] = {};
        for (int i = 0; i < 3; ++i) frames[i].width = 10 + i;
        first->frames = frames;
        first->frame_count = 3;
        run.mv()->SetBitmapFrame(first, 7);
        widths[0] = first->width;
        run.mv()->SetBitmapFrame(first, -4);
        widths[1] = first->width;
        first->frames = nullptr;
        first->frame_count = 0;
        first->pixels = own_pixels;
        return false;
    });
    EXPECT_EQ(first, second);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(mode, 6);
    EXPECT_EQ(widths[0], 11);
    EXPECT_EQ(widths[1], 10);
}

// reset_answers makes the device rebuild on the mode change in frame 0. In frame 1 the render
// target must still carry its flag and be loaded, on a new texture made by a second
// CreateRenderTarget call.
TEST(BitmapManager, ARenderTargetIsMadeAgainAfterTheRendererIsRebuilt) {
    BitmapRun run;
    run.renderer.reset_answers = {false};  // the device is rebuilt
    Bitmap* target = nullptr;
    void* before = nullptr;
    bool flag_after = false, loaded_after = false;
    void* after = nullptr;
    run.run([&](int frame) {
        if (frame == 0) {
            // The last argument 1 makes it a render target, as the flag checked in frame 1 shows.
            target = run.mv()->CreateBitmap("rt", 32, 16, 1);
            before = target->hw.renderer_data;
            ParameterBlock block = run.harness.program()->parameters;
            block.windowed = 0;
            EXPECT_TRUE(run.mv()->SetVideoMode(block));
            return true;
        }
        flag_after = (target->flags & MV_BITMAP_RENDER_TARGET) != 0;
        loaded_after = target->hw.loaded != 0;
        after = target->hw.renderer_data;
        expect_table_consistent(run.renderer, "after the rebuild");
        return false;
    });
    EXPECT_NE(before, nullptr);
    EXPECT_TRUE(flag_after);
    EXPECT_TRUE(loaded_after);
    EXPECT_NE(after, nullptr);
    EXPECT_NE(after, before) << "a new texture on the new device";
    EXPECT_EQ(run.renderer.calls_starting("CreateRenderTarget(rt)").size(), 2u);
    // One for the target made again, one ahead of the size change the rebuild brings.
    EXPECT_EQ(run.events_of(MV_EVENT_TARGET_RECREATED).size(), 2u);
}

// Each bad name still returns an entry, without pixels, and shows one box. A leading '/' is
// refused and then stored without the slash. A 32x32 file exceeds the texture limit of 16, so it
// is logged and not uploaded. Stray and null releases free no texture.
TEST(BitmapManager, BadNamesFilesAndPointersLeaveTheTableConsistent) {
    BitmapRun run;
    run.renderer.max_texture_size = 16;
    run.harness.host.set_screen_size({1280, 1024});
    std::ofstream(run.res() / "junk.png") << "this is not a picture";
    write_png(run.res() / "huge.png", 32, 32);
    write_png(run.res() / "fine.png", 4, 4);
    struct Case {
        const char* name;
        const char* box;  // a popup the case shows
    } cases[] = {
        {"", "Unable to load bitmap ''."},
        {"../fine", "Unable to load bitmap '../fine'."},
        {"a\\b", "Unable to load bitmap 'a\\b'."},
        {"missing", "Unable to load bitmap 'missing'."},
        {"junk.png", "Unable to load bitmap 'junk.png'."},
        {"http://example.com/a.png", "Unable to load bitmap 'http://example.com/a.png'."},
        {"/fine", "Bitmap '/fine' name path starting with '/'. Not allowed."},
    };
    std::vector<Bitmap*> got;
    std::string slash_name;
    bool huge_loaded = true;
    run.run([&](int) {
        for (const auto& c : cases) {
            got.push_back(run.mv()->GetBitmap(c.name));
            expect_table_consistent(run.renderer, c.name);
        }
        // The last case is "/fine", so this reads the name it was stored under.
        slash_name = got.back()->name;
        Bitmap* huge = run.mv()->GetBitmap("huge");
        huge_loaded = huge->hw.loaded != 0;
        expect_table_consistent(run.renderer, "too large");
        // A record from outside the table; releasing it must not touch any entry.
        Bitmap stray{};
        run.mv()->ReleaseBitmap(&stray);
        Bitmap* fine = run.mv()->GetBitmap("fine");
        run.mv()->ReleaseBitmap(fine);
        run.mv()->ReleaseBitmap(nullptr);
        expect_table_consistent(run.renderer, "stray and null pointers");
        return false;
    });
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_NE(got[i], nullptr) << cases[i].name << ": the entry stays, without pixels";
        EXPECT_EQ(run.boxes(cases[i].box), 1) << cases[i].box;
    }
    EXPECT_EQ(slash_name, "fine") << "stored without the slash";
    EXPECT_FALSE(huge_loaded);
    EXPECT_TRUE(run.harness.logged("Unable to upload bitmap 'huge' (32x32) to renderer."));
    EXPECT_TRUE(run.harness.logged("Trying to release null bitmap."));
    EXPECT_EQ(run.renderer.bad_frees, 0);
}

// Each refresh uploads a new texture, whatever the cache mode. Mode 4 keeps no pixels, so its
// refresh reads the file. If the file is gone, the old texture is kept as the only copy and one
// load box is shown.
TEST(BitmapManager, RefreshBitmapUploadsAgainInEveryCacheModeAndKeepsWhatCannotBeReloaded) {
    struct Case {
        int32_t mode;
        bool pixels_after;
        bool remove_file;  // the file is gone when the refresh needs it
    } cases[] = {{2, true, false}, {4, false, false}, {6, true, false}, {4, false, true}};
    for (const Case& c : cases) {
        const std::string label = "mode " + std::to_string(c.mode) + (c.remove_file ? ", file gone" : "");
        BitmapRun run;
        write_png(run.res() / "pic.png", 4, 2);
        bool drawable[2] = {};
        bool pixels = true;
        void* texture_before = nullptr;
        void* texture_after = nullptr;
        run.run([&](int) {
            Bitmap* bitmap = run.mv()->LoadBitmap("pic", c.mode);
            // Mode 2 has no texture after loading, so this first refresh makes the one compared
            // against later.
            run.mv()->RefreshBitmap(bitmap);  // a mode without a texture gets one here
            texture_before = bitmap->hw.renderer_data;
            if (c.remove_file) std::filesystem::remove(run.res() / "pic.png");
            for (bool& seen : drawable) {
                run.mv()->RefreshBitmap(bitmap);
                seen = bitmap->hw.loaded != 0 && bitmap->state == MV_BITMAP_READY;
                expect_table_consistent(run.renderer, label);
            }
            texture_after = bitmap->hw.renderer_data;
            pixels = bitmap->pixels != nullptr;
            return false;
        });
        EXPECT_TRUE(drawable[0]) << label;
        EXPECT_TRUE(drawable[1]) << label;
        EXPECT_EQ(pixels, c.pixels_after) << label;
        EXPECT_EQ(run.boxes("missing pixels"), 0) << label;
        if (c.remove_file) {
            EXPECT_EQ(texture_after, texture_before) << "the texture is the only copy left";
            EXPECT_EQ(run.boxes("Unable to load bitmap 'pic'."), 1);
        } else {
            EXPECT_NE(texture_after, texture_before) << label;
        }
    }
}

// After the release to 0, the second GetBitmap hands back the same record still at count 0. Across
// the first load, the take-back and the new device, three uploads are expected. At exit, count 0
// means it is counted as hibernated, not released.
TEST(BitmapManager, ABitmapTakenBackAtCountZeroIsRestoredAfterARebuildAndFreedAtExit) {
    BitmapRun run;
    run.renderer.reset_answers = {false};  // the device is rebuilt
    write_png(run.res() / "pic.png", 4, 4);
    Bitmap* bitmap = nullptr;
    int16_t count = -1;
    bool loaded_before = false, loaded_after = false;
    run.run([&](int frame) {
        if (frame == 0) {
            // GetBitmap counts once a run: the third call takes it back at count 0.
            bitmap = run.mv()->GetBitmap("pic");
            run.mv()->ReleaseBitmap(bitmap);
            run.mv()->GetBitmap("pic");
            count = bitmap->ref_count;
            loaded_before = bitmap->hw.loaded != 0;
            ParameterBlock block = run.harness.program()->parameters;
            block.windowed = 0;
            run.mv()->SetVideoMode(block);
            return true;
        }
        loaded_after = bitmap->hw.loaded != 0;
        return false;
    });
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(loaded_before);
    EXPECT_TRUE(loaded_after) << "restored on the new device";
    EXPECT_EQ(run.renderer.uploads, 3);
    EXPECT_TRUE(run.harness.logged("Bitmaps released: 0; hibernated at exit: 1."));
}

// A plain bitmap resizes its own size. For the two-frame walk*.png sequence, the frame on show
// (frame 0) gets the new size. Once cache mode 4 has dropped the pixels, there is nothing to
// resize and the call returns false.
TEST(BitmapManager, ResizeBitmapResizesABitmapAndTheFrameASequenceShows) {
    BitmapRun run;
    write_png(run.res() / "pic.png", 8, 4);
    for (int n = 0; n < 2; ++n) write_png(run.res() / ("walk000" + std::to_string(n) + ".png"), 6, 3 + n);
    bool resized[3] = {};
    int32_t sizes[4] = {};
    int32_t frame_width = 0;
    run.run([&](int) {
        Bitmap* pic = run.mv()->LoadBitmap("pic", 6);
        resized[0] = run.mv()->ResizeBitmap(pic, 3, 2);
        sizes[0] = pic->width;
        sizes[1] = pic->pixel_height;
        Bitmap* walk = run.mv()->LoadBitmap("walk*.png", 6);
        resized[1] = walk->frame_count == 2 && run.mv()->ResizeBitmap(walk, 5, 5);
        sizes[2] = walk->width;
        sizes[3] = walk->pixel_height;
        frame_width = walk->frames[0].pixel_width;
        // GetBitmap("pic") returns the record loaded above, not a new one.
        Bitmap* gone = run.mv()->GetBitmap("pic");
        run.mv()->SetBitmapCacheMode(gone, 4);  // pixels dropped: nothing to resize
        resized[2] = run.mv()->ResizeBitmap(gone, 2, 2);
        return false;
    });
    EXPECT_TRUE(resized[0]);
    EXPECT_EQ(sizes[0], 3);
    EXPECT_EQ(sizes[1], 2);
    EXPECT_TRUE(resized[1]) << "a sequence resizes the frame it shows";
    EXPECT_EQ(sizes[2], 5);
    EXPECT_EQ(sizes[3], 5);
    EXPECT_EQ(frame_width, 5);
    EXPECT_FALSE(resized[2]);
}

// "kept" (count 1) and the render target are released at exit; "slept" was released to 0 and is
// hibernated. That gives 2 released and 1 hibernated, with no textures or entries left.
TEST(BitmapManager, EverythingIsReleasedAtShutdownWithTheCountsLogged) {
    BitmapRun run;
    write_png(run.res() / "kept.png", 4, 4);
    write_png(run.res() / "slept.png", 4, 4);
    run.run([&](int) {
        run.mv()->GetBitmap("kept");
        run.mv()->ReleaseBitmap(run.mv()->GetBitmap("slept"));
        run.mv()->CreateBitmap("target", 8, 8, 1);
        return false;
    });
    EXPECT_TRUE(run.harness.logged("Bitmap 'kept' Reference count 1 at exit, releasing..."));
    EXPECT_TRUE(run.harness.logged("Bitmaps released: 2; hibernated at exit: 1."));
    EXPECT_TRUE(run.renderer.live_textures.empty());
    EXPECT_EQ(run.renderer.bad_frees, 0);
    EXPECT_EQ(resources::bitmap_used_count(), 0);
}

}  // namespace
}  // namespace mirvo::test
