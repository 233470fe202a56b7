// Bitmap sequences through the bitmap manager on a running core: built from numbered
// files on the first request (repeated frames shared, packed into one atlas texture,
// written to a ".bms" file and read back), read from that file alone on later runs,
// drawn frame by frame through the normal bitmap calls; the manifest's size options;
// and the messages for patterns, files and frames that do not work out.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bitmap_run.h"
#include "render/draw_batcher.h"

namespace mirvo::test {
namespace {

namespace stdfs = std::filesystem;

// A w x h PNG: pixel (x, y) = (seed, 9x, 7y, 255), with `delta` added to the red of
// the first pixel.
void write_frame(const stdfs::path& path, int width, int height, int seed, int delta = 0) {
    // Rows run top to bottom at four bytes a pixel, so rgba[0] is the red of pixel (0, 0); green
    // 9x wraps past 255 once x reaches 29, as in the 4093-wide banner frame.
    std::vector<uint8_t> rgba;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) rgba.insert(rgba.end(), {uint8_t(seed), uint8_t(9 * x), uint8_t(7 * y), 255});
    // The uint8_t cast wraps the sum, so seed 250 with delta 10 gives 4; with delta 0 the frame is
    // left as written above.
    rgba[0] = uint8_t(rgba[0] + delta);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = uint32_t(width);
    image.height = uint32_t(height);
    image.format = PNG_FORMAT_RGBA;
    stdfs::create_directories(path.parent_path());
    // An ASSERT inside a void helper only leaves write_frame on failure; the calling test still
    // records the failure but goes on running.
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr));
}

// Precision 4 on %d pads with zeros to at least four digits: numbered("walk", 7) is
// "walk0007.png", and 12345 stays "12345".
std::string numbered(const std::string& stem, int number, const std::string& extension = "png") {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%.4d", number);
    return stem + digits + "." + extension;
}

// A game whose search paths hold "res://data/" (the package "data"), where sequence
// files are written, and whose manifest is `manifest` (when given).
struct SequenceRun : BitmapRun {
    // The manifest's rows are wrapped in one array with id "M", and the file is written only when
    // rows are given, since the keys name it only then.
    explicit SequenceRun(const std::string& manifest = "") {
        std::string keys = "reference_resolution=\"640x480\" packages=\"data\"";
        if (!manifest.empty()) {
            keys += " manifest=\"manifest.xml\"";
            stdfs::create_directories(res());
            std::ofstream(res() / "manifest.xml")
                << "<?xml version=\"1.0\"?>\n<m>\n<array id=\"M\">\n" << manifest << "</array>\n</m>\n";
        }
        // The second attribute string offers the two resolutions 640x480 and 1280x720 alongside
        // the reference resolution in the keys.
        harness.prog_xml = scripted_game_xml(keys, "resolutions=\"640x480,1280x720\"");
    }
    stdfs::path data() const { return res() / "data"; }

    // Gets the bitmap in the first frame and returns what `look` saw of it then.
    Bitmap* get(const std::string& name, const std::function<void(Bitmap*)>& look = {}) {
        // The body returns false, so the run ends after frame 0; the table is checked there with
        // the bitmap still held, and again by BitmapRun::run. The returned pointer outlives
        // shutdown, so callers only test it against null.
        Bitmap* bitmap = nullptr;
        run([&](int) {
            bitmap = mv()->GetBitmap(name.c_str());
            if (look) look(bitmap);
            expect_table_consistent(renderer, name);
            return false;
        });
        return bitmap;
    }
};

// Everything a test compares later is copied here while the run is alive, including the texture
// handle, which is only compared, never used.
struct FrameSeen {
    int32_t width, height, number;
    float u_left, v_top, u_right, v_bottom;
    void* texture;
};

// A null bitmap or one with no frames gives an empty list, which the failure test relies on for a
// pattern that finds no files.
std::vector<FrameSeen> frames_of(const Bitmap* bitmap) {
    std::vector<FrameSeen> seen;
    for (int32_t i = 0; bitmap != nullptr && i < bitmap->frame_count; ++i) {
        const Bitmap& f = bitmap->frames[i];
        seen.push_back({f.width, f.height, int32_t(f.current_frame), f.hw.u_left, f.hw.v_top, f.hw.u_right,
                        f.hw.v_bottom, f.hw.renderer_data});
    }
    return seen;
}

TEST(BitmapSequence, BuiltFromNumberedFilesSharedPackedWrittenAndReadBack) {
    SequenceRun run;
    // walk0003 ... walk0010: frame 0007 repeats 0003 within the tolerance, 0008
    // repeats 0004 one step past it.
    for (int n = 3; n <= 10; ++n) write_frame(run.data() / numbered("walk", n), 10, 6, 20 * n);
    // Seed 60 is 0003's own seed (20 x 3), so 0007 differs from 0003 only in one red value, by 3;
    // 0008 gets 0004's seed 80 and differs by 4.
    write_frame(run.data() / numbered("walk", 7), 10, 6, 60, 3);
    write_frame(run.data() / numbered("walk", 8), 10, 6, 80, 4);
    std::vector<FrameSeen> seen;
    void* atlas_texture = nullptr;
    bool atlas_pixels_kept = true;
    // The atlas pointer and its pixels are read inside the frame, because after shutdown the atlas
    // is no longer there to inspect.
    Bitmap* walk = run.get("walk.bms", [&](Bitmap* bitmap) {
        seen = frames_of(bitmap);
        ASSERT_NE(bitmap->atlas, nullptr);
        atlas_texture = bitmap->atlas->hw.renderer_data;
        atlas_pixels_kept = bitmap->atlas->pixels != nullptr;
    });
    ASSERT_NE(walk, nullptr);
    // Entry i holds file number 3 + i, so seen[4] is 0007 and seen[5] is 0008.
    ASSERT_EQ(seen.size(), 8u);
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].number, int32_t(3 + i)) << "the sequence starts at 0003";
        EXPECT_EQ(seen[i].width, 10);
        EXPECT_EQ(seen[i].texture, atlas_texture) << "every frame draws from the atlas texture";
    }
    EXPECT_NE(atlas_texture, nullptr);
    EXPECT_FALSE(atlas_pixels_kept) << "the renderer holds the atlas; GetBitmap keeps no pixels";
    EXPECT_EQ(seen[4].u_left, seen[0].u_left) << "0007 uses the rectangle of 0003";
    EXPECT_EQ(seen[4].v_top, seen[0].v_top);
    EXPECT_NE(seen[5].u_left, seen[1].u_left) << "0008 is one step too far from 0004";
    // Eight frames and one upload: the atlas is the only texture the renderer receives.
    EXPECT_EQ(run.renderer.uploads, 1) << "one texture for the whole sequence";
    EXPECT_TRUE(stdfs::exists(run.data() / "walk.bms"));
    EXPECT_FALSE(stdfs::exists(run.data() / "walk.bms.part"));
    // The log counts frames by their place in the sequence, not by file number: 0007 is #0004 and
    // 0003 is #0000.
    EXPECT_TRUE(run.harness.logged("Frames #0004 and #0000 match."));
    const auto lines = run.harness.log_texts();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        // rfind at position 0 is a prefix test; seven is the eight frames less 0007, which shares
        // 0003's rectangle, while 0008 keeps its own.
        return line.rfind("Successfully packed 7 bitmaps into", 0) == 0;
    })) << "seven different pictures";
    EXPECT_EQ(run.harness.host.boxes().size(), 0u);
}

TEST(BitmapSequence, AnExistingFileIsReadWithoutTheImageFiles) {
    std::vector<FrameSeen> first, second;
    stdfs::path built;
    {
        SequenceRun run;
        for (int n = 0; n < 4; ++n) write_frame(run.data() / numbered("spin_", n), 8, 8, 30 * n);
        run.get("spin.bms", [&](Bitmap* bitmap) { first = frames_of(bitmap); });
        // The built file is carried out of the first run's game folder to a temporary path before
        // that run ends, then copied into the second run's folder.
        built = stdfs::temp_directory_path() / "mirvo_sequence_spin.bms";
        stdfs::copy_file(run.data() / "spin.bms", built, stdfs::copy_options::overwrite_existing);
    }
    SequenceRun run;
    stdfs::create_directories(run.data());
    stdfs::copy_file(built, run.data() / "spin.bms");
    stdfs::remove(built);
    // A numbered file that does not match the stored frames shows whether it was read.
    write_frame(run.data() / numbered("spin_", 0), 3, 3, 1);
    run.get("spin.bms", [&](Bitmap* bitmap) { second = frames_of(bitmap); });
    ASSERT_EQ(first.size(), 4u);
    ASSERT_EQ(second.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i) {
        // Had the sequence been rebuilt from the 3 x 3 spin_0000 written above, frame 0 would be 3
        // wide instead of 8.
        EXPECT_EQ(second[i].width, 8) << i;
        EXPECT_EQ(second[i].number, first[i].number) << i;
        EXPECT_EQ(second[i].u_left, first[i].u_left) << i;
        EXPECT_EQ(second[i].v_bottom, first[i].v_bottom) << i;
    }
    EXPECT_FALSE(run.harness.logged("Optimizing sequence 'spin.bms'...")) << "nothing was rebuilt";
}

TEST(BitmapSequence, HibernationDropsFramesAndAtlasAndTheFileBringsThemBack) {
    SequenceRun run;
    for (int n = 0; n < 3; ++n) write_frame(run.data() / numbered("wave", n), 5, 5, 70 * n);
    // The starting values 9 and 0 are ones the expectations cannot match, so a frame body that
    // never ran fails the test instead of passing.
    size_t frames_before = 0, frames_asleep = 9, frames_back = 0;
    bool atlas_asleep = true;
    size_t textures_asleep = 9, textures_back = 0;
    run.run([&](int) {
        Bitmap* wave = run.mv()->LoadBitmap("wave.bms", 4);
        frames_before = frames_of(wave).size();
        // The pointer is read after its only reference is given up; the expectations below need
        // the entry to stay in place with its frames and atlas gone.
        run.mv()->ReleaseBitmap(wave);
        frames_asleep = frames_of(wave).size();
        atlas_asleep = wave->atlas != nullptr;
        textures_asleep = run.renderer.live_textures.size();
        // One live texture afterwards means the atlas alone came back, not one texture per frame.
        Bitmap* again = run.mv()->LoadBitmap("wave.bms", 4);
        frames_back = frames_of(again).size();
        textures_back = run.renderer.live_textures.size();
        expect_table_consistent(run.renderer, "back from hibernation");
        return false;
    });
    EXPECT_EQ(frames_before, 3u);
    EXPECT_EQ(frames_asleep, 0u);
    EXPECT_FALSE(atlas_asleep);
    EXPECT_EQ(textures_asleep, 0u);
    EXPECT_EQ(frames_back, 3u);
    EXPECT_EQ(textures_back, 1u);
    EXPECT_TRUE(run.harness.logged("Hibernating bitmap 'wave.bms'.."));
}

TEST(BitmapSequence, TheAtlasReturnsWhenTheRendererIsRebuilt) {
    SequenceRun run;
    for (int n = 0; n < 3; ++n) write_frame(run.data() / numbered("wave", n), 5, 5, 70 * n);
    run.renderer.reset_answers = {false};  // the mode change rebuilds window and renderer
    std::vector<FrameSeen> before, after;
    void* atlas_after = nullptr;
    run.run([&](int frame) {
        Bitmap* wave = run.mv()->GetBitmap("wave.bms");
        if (frame == 0) {
            before = frames_of(wave);
            // A copy of the program's parameter block, so that only the windowed flag changes in
            // the new video mode.
            ParameterBlock block = run.harness.program()->parameters;
            block.windowed = 0;
            run.mv()->SetVideoMode(block);
        }
        after = frames_of(wave);
        atlas_after = wave->atlas != nullptr ? wave->atlas->hw.renderer_data : nullptr;
        expect_table_consistent(run.renderer, "frame " + std::to_string(frame));
        // Frames 0, 1 and 2 run, so the two frames after the mode change are checked on the
        // rebuilt renderer.
        return frame < 2;
    });
    ASSERT_EQ(after.size(), 3u);
    EXPECT_NE(atlas_after, nullptr);
    for (const FrameSeen& f : after) EXPECT_EQ(f.texture, atlas_after);
    // The same texture rectangle after the rebuild shows the atlas keeps its layout on the new
    // renderer.
    EXPECT_EQ(after[2].u_left, before[2].u_left);
    EXPECT_EQ(run.renderer.uploads, 2) << "the atlas again on the new renderer";
    // One free for the atlas on the old renderer and one at shutdown, which must leave no texture
    // behind.
    EXPECT_EQ(run.renderer.frees, 2);
    EXPECT_EQ(run.renderer.bad_frees, 0);
}

TEST(BitmapSequence, CacheModeChangesKeepTheTexturesAccountedFor) {
    SequenceRun run;
    for (int n = 0; n < 3; ++n) write_frame(run.data() / numbered("walk", n), 6, 6, 40 * n);
    int32_t uploads_after_raise = 0, frees_after_raise = 0;
    bool atlas_pixels = false, drawable = false;
    bool frames_hold_texture = true, bitmap_holds_texture = true;
    size_t queued = 0;
    run.run([&](int frame) {
        if (frame == 0) {
            Bitmap* walk = run.mv()->GetBitmap("walk.bms");  // pixels dropped after the upload
            run.mv()->LoadBitmap("walk.bms", 6);                // read again to keep them
            uploads_after_raise = run.renderer.uploads;
            frees_after_raise = run.renderer.frees;
            atlas_pixels = walk->atlas != nullptr && walk->atlas->pixels != nullptr;
            drawable = walk->hw.loaded != 0;
            expect_table_consistent(run.renderer, "raised to 6");
            // A worker keeps the pixels only: the atlas's release is queued.
            std::thread([&] { run.mv()->SetBitmapCacheMode(walk, 2); }).join();
            queued = resources::resource_queue_counts().releases;
            bitmap_holds_texture = walk->hw.loaded != 0 || walk->hw.renderer_data != nullptr;
            frames_hold_texture = false;
            for (int32_t i = 0; i < walk->frame_count; ++i)
                frames_hold_texture |= walk->frames[i].hw.loaded != 0 || walk->frames[i].hw.renderer_data != nullptr;
            // Returning true keeps the run going, so later frames and the end-of-run check see the
            // queued release alongside the table.
            return true;
        }
        return frame < 2;
    });
    EXPECT_EQ(uploads_after_raise, 2);
    // The count after the raise is 2 uploads against 1 free: a new atlas texture, and the first
    // one gone.
    EXPECT_EQ(frees_after_raise, 1) << "the first atlas texture goes with the frames it served";
    EXPECT_TRUE(atlas_pixels);
    EXPECT_TRUE(drawable);
    EXPECT_EQ(queued, 1u);
    EXPECT_FALSE(bitmap_holds_texture);
    EXPECT_FALSE(frames_hold_texture);
    // This total is read after shutdown, so it includes whatever the end of the run freed.
    EXPECT_EQ(run.renderer.frees, 2);
}

TEST(BitmapSequence, NumberedFilesAreScannedAcrossShortGapsOnly) {
    struct Case {
        const char* what;
        std::vector<int> present;
        std::vector<int> frames;
    } cases[] = {
        {"a gap of two", {0, 1, 2, 3, 4, 7, 8, 9}, {0, 1, 2, 3, 4, 7, 8, 9}},
        {"six misses in a row end the scan", {0, 1, 2, 9}, {0, 1, 2}},
        {"after a gap a hundred misses are allowed", {0, 3, 60}, {0, 3, 60}},
    };
    for (const Case& c : cases) {
        // A fresh run for each case, so no file or table entry carries over; these files sit in
        // res() itself, not the data package.
        SequenceRun run;
        for (int n : c.present) write_frame(run.res() / numbered("run", n), 4, 4, n);
        std::vector<int> numbers;
        run.get("run*.png", [&](Bitmap* bitmap) {
            for (const FrameSeen& f : frames_of(bitmap)) numbers.push_back(f.number);
        });
        EXPECT_EQ(numbers, c.frames) << c.what;
    }
}

TEST(BitmapSequence, FramesAreDrawnThroughTheNormalBitmapCalls) {
    SequenceRun run;
    // Widths 6, 8 and 10 give each frame its own width, so the width read after SetBitmapFrame
    // shows which frame is current.
    for (int n = 0; n < 3; ++n) write_frame(run.data() / numbered("blink", n), 6 + 2 * n, 5, 50 * n);
    std::vector<std::vector<Vertex>> quads;
    std::vector<int32_t> widths;
    std::vector<FrameSeen> seen;
    run.run([&](int frame) {
        Bitmap* blink = run.mv()->GetBitmap("blink.bms");
        if (frame == 0) seen = frames_of(blink);
        run.mv()->SetBitmapFrame(blink, frame);
        widths.push_back(blink->width);
        run.mv()->DrawBitmap(blink, 10.0f, 20.0f);
        // Flushing sends the batched quad to the renderer now, so draws.back() is the quad drawn
        // in this frame.
        render::Flush();
        if (!run.renderer.draws.empty()) quads.push_back(run.renderer.draws.back().vertices);
        // Five frames are drawn from a three-frame sequence, so frames 3 and 4 must wrap back to
        // frames 0 and 1.
        return frame < 4;
    });
    ASSERT_EQ(seen.size(), 3u);
    ASSERT_EQ(quads.size(), 5u);
    for (size_t f = 0; f < quads.size(); ++f) {
        const FrameSeen& expected = seen[f % 3];
        EXPECT_EQ(widths[f], expected.width) << "frame " << f << " wraps round the three";
        // Minimum and maximum over the vertices give the rectangle whatever order the corners come
        // in; the starting values assume coordinates within 0 to 1.
        float u_min = 1, u_max = 0, v_min = 1, v_max = 0;
        for (const Vertex& v : quads[f]) {
            u_min = std::min(u_min, v.u), u_max = std::max(u_max, v.u);
            v_min = std::min(v_min, v.v), v_max = std::max(v_max, v.v);
        }
        EXPECT_FLOAT_EQ(u_min, expected.u_left) << f;
        EXPECT_FLOAT_EQ(u_max, expected.u_right) << f;
        EXPECT_FLOAT_EQ(v_min, expected.v_top) << f;
        EXPECT_FLOAT_EQ(v_max, expected.v_bottom) << f;
    }
}

TEST(BitmapSequence, TheManifestSetsDrawnSizesAndPackModes) {
    SequenceRun run(
        "<node id=\"wide.png\" w=\"20\" h=\"10\" pack_mode=\"NO_PADDING\"/>\n"
        "<node id=\"modeonly.png\" pack_mode=\"PAD_EXPAND \"/>\n"
        "<node id=\"noblank.png\" w=\"5\" h=\"6\" pack_mode=\"PAD_EXPAND\"/>\n"
        "<node id=\"tall.bms\" h=\"24\"/>\n");
    for (const char* name : {"wide.png", "modeonly.png", "noblank.png", "plain.png"}) write_frame(run.res() / name, 8, 4, 1);
    for (int n = 0; n < 2; ++n) write_frame(run.data() / numbered("tall", n), 6 + 2 * n, 8, 90 * n);
    struct Seen {
        int32_t width, height, pixel_width, pixel_height, pack_mode;
    };
    std::map<std::string, Seen> seen;
    std::vector<Seen> tall;
    run.run([&](int) {
        // "modeonly" is asked for without its extension, and seen is keyed by the requested name.
        for (const char* name : {"wide.png", "modeonly", "noblank.png", "plain.png"}) {
            Bitmap* b = run.mv()->GetBitmapEx(name, 6);
            seen[name] = {b->width, b->height, b->pixel_width, b->pixel_height, b->pack_mode};
        }
        Bitmap* t = run.mv()->GetBitmap("tall.bms");
        for (int32_t i = 0; i < t->frame_count; ++i)
            tall.push_back({t->frames[i].width, t->frames[i].height, t->frames[i].pixel_width,
                            t->frames[i].pixel_height, 0});
        return false;
    });
    auto expect = [&](const char* name, Seen e) {
        const Seen& s = seen[name];
        EXPECT_EQ(s.width, e.width) << name;
        EXPECT_EQ(s.height, e.height) << name;
        EXPECT_EQ(s.pixel_width, e.pixel_width) << name;
        EXPECT_EQ(s.pixel_height, e.pixel_height) << name;
        EXPECT_EQ(s.pack_mode, e.pack_mode) << name;
    };
    expect("wide.png", {20, 10, 8, 4, 3});
    // The manifest spells its mode "PAD_EXPAND " with a trailing space, and the expected pack mode
    // is 0, not the 2 that noblank.png gets.
    expect("modeonly", {32, 32, 8, 4, 0});  // found under its extension; no size: 32 x 32
    expect("noblank.png", {5, 6, 8, 4, 2});  // the expand mode is written with its blank
    // plain.png has no manifest row, so its drawn size is its pixel size, 8 x 4.
    expect("plain.png", {8, 4, 8, 4, 2});
    ASSERT_EQ(tall.size(), 2u);
    // Scaled to a height of 24 by the first frame: three times.
    EXPECT_EQ(tall[0].width, 18);
    EXPECT_EQ(tall[0].height, 24);
    EXPECT_EQ(tall[1].width, 24);
    EXPECT_EQ(tall[1].pixel_width, 8);
    EXPECT_TRUE(run.harness.logged("Using pack mode 'NO_PADDING'"));
}

TEST(BitmapSequence, PatternsAndFilesThatDoNotWorkOut) {
    SequenceRun run;
    // One frame wider than any atlas: the file is not written, the frame still loads.
    write_frame(run.data() / numbered("banner", 0), 4093, 1, 1);
    write_frame(run.data() / numbered("odd", 0), 4, 4, 1);
    write_frame(run.data() / numbered("odd", 1), 9, 3, 2);  // frames may differ in size
    std::vector<FrameSeen> none, banner, odd;
    int32_t banner_width = 0;
    run.run([&](int) {
        none = frames_of(run.mv()->GetBitmap("nothing*.png"));
        // No "missing" numbered files exist, so this load can only fail.
        run.mv()->GetBitmap("missing.bms");
        Bitmap* wide = run.mv()->GetBitmap("banner.bms");
        banner = frames_of(wide);
        banner_width = wide->width;
        odd = frames_of(run.mv()->GetBitmap("odd.bms"));
        expect_table_consistent(run.renderer, "after the failures");
        return false;
    });
    EXPECT_EQ(run.boxes("Bitmap files 'nothing*.png' not found."), 1);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(run.boxes("Unable to load bitmap 'missing.bms'."), 1);
    // Each message is expected exactly once, so a failure reported twice is caught too.
    EXPECT_EQ(run.boxes("MVI_PackBitmaps unable to find large enough atlas size for 1 bitmaps (first bm size 4093x1)."), 1);
    EXPECT_EQ(run.boxes("MVI_SaveBitmapSequence: bitmaps didn't fit into atlas, not creating file"), 1);
    EXPECT_FALSE(stdfs::exists(run.data() / "banner.bms"));
    EXPECT_FALSE(stdfs::exists(run.data() / "banner.bms.part"));
    ASSERT_EQ(banner.size(), 1u) << "kept as a sequence without an atlas";
    EXPECT_NE(banner[0].texture, nullptr) << "its frame has a texture of its own";
    EXPECT_EQ(banner_width, 4093);
    ASSERT_EQ(odd.size(), 2u);
    EXPECT_EQ(odd[1].width, 9);
    EXPECT_EQ(odd[1].height, 3);
    // Frames of 4 x 4 and 9 x 3 still pack, so odd.bms is written despite the sizes differing.
    EXPECT_TRUE(stdfs::exists(run.data() / "odd.bms"));
}

}  // namespace
}  // namespace mirvo::test
