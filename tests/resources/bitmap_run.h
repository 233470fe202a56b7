// A core run for the bitmap manager's tests: the scripted renderer, reference
// counting on, small image files in the game folder, and a check that walks the
// bitmap table.
#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../render/render_run.h"
#include "resources/bitmap_manager.h"
#include "resources/resource_queue.h"

namespace mirvo::test {

// A w x h PNG with alpha, pixel (x, y) = (x, y, 200, 255 - x).
inline void write_png(const std::filesystem::path& path, int width, int height) {
    std::vector<uint8_t> rgba;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) rgba.insert(rgba.end(), {uint8_t(x), uint8_t(y), 200, uint8_t(255 - x)});
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = uint32_t(width);
    image.height = uint32_t(height);
    image.format = PNG_FORMAT_RGBA;
    std::filesystem::create_directories(path.parent_path());
    png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr);
}

// The table's invariants: free entries are clear; used ones have a lock, a state and a
// count in range; a bitmap marked loaded holds a texture the renderer knows, and the
// renderer holds no texture that no bitmap (or queued release) accounts for.
inline void expect_table_consistent(const ScriptedRenderer& renderer, const std::string& when) {
    int32_t loaded = 0;
    for (int32_t i = 0; i < resources::bitmap_used_count(); ++i) {
        const Bitmap* bitmap = resources::bitmap_entry(i);
        if (bitmap->name == nullptr) {
            EXPECT_EQ(bitmap->pixels, nullptr) << when << ": free entry " << i;
            EXPECT_EQ(bitmap->hw.loaded, 0) << when << ": free entry " << i;
            continue;
        }
        EXPECT_NE(bitmap->lock, nullptr) << when << ": " << bitmap->name;
        EXPECT_GE(bitmap->state, MV_BITMAP_CREATED) << when << ": " << bitmap->name;
        EXPECT_LE(bitmap->state, MV_BITMAP_READY) << when << ": " << bitmap->name;
        EXPECT_GE(bitmap->ref_count, 0) << when << ": " << bitmap->name;
        EXPECT_LE(bitmap->ref_count, resources::kReferenceCap) << when << ": " << bitmap->name;
        // A sequence's textures are its atlas's, or its frames' when it has none; its
        // own hardware data is a copy of the current frame's.
        auto count_texture = [&](const Bitmap* holder) {
            if (!holder->hw.loaded) return;
            ++loaded;
            EXPECT_EQ(renderer.live_textures.count(holder->hw.renderer_data), 1u) << when << ": " << bitmap->name;
        };
        if (bitmap->atlas != nullptr) {
            count_texture(bitmap->atlas);
        } else if (bitmap->frame_count > 0) {
            for (int32_t f = 0; f < bitmap->frame_count; ++f)
                if (bitmap->frames[f].same_as == nullptr) count_texture(&bitmap->frames[f]);
        } else {
            count_texture(bitmap);
        }
    }
    const auto queued = resources::resource_queue_counts().releases;
    EXPECT_EQ(renderer.live_textures.size(), size_t(loaded) + queued) << when;
    EXPECT_EQ(renderer.bad_frees, 0) << when;
    EXPECT_EQ(renderer.stale_frees, 0) << when;
}


struct BitmapRun : RenderRun {
    explicit BitmapRun(bool reference_counting = true) {
        harness.configure = [reference_counting](ProgramInterface& prog) {
            prog.reference_counting = reference_counting ? 1 : 0;
        };
    }
    std::filesystem::path res() const { return harness.folder / "res"; }
    MirvoInterface* mv() const { return harness.mv(); }

    // RenderRun::run, with the table checked in the frame that ends the run, and no
    // texture left on the renderer (nor one freed on the wrong device) after shutdown.
    int run(const std::function<bool(int frame)>& body) {
        const int code = RenderRun::run([&](int frame) {
            const bool more = body(frame);
            if (!more) expect_table_consistent(renderer, "at the end of the run");
            return more;
        });
        EXPECT_TRUE(renderer.live_textures.empty()) << renderer.live_textures.size() << " textures left after shutdown";
        EXPECT_EQ(renderer.bad_frees, 0);
        EXPECT_EQ(renderer.stale_frees, 0);
        return code;
    }

    int boxes(const std::string& text) const {
        int count = 0;
        for (const auto& box : harness.host.boxes()) count += box.text.find(text) != std::string::npos;
        return count;
    }
};

}  // namespace mirvo::test
