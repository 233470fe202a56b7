// The row layout, the size search and the copy into the atlas.
#include "image/atlas_pack.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "mirvo/core_locks.h"
#include "runtime/log.h"
#include "services/core_locks.h"

namespace mirvo::image {

using runtime::Popup;
using runtime::Print;

namespace {

constexpr int32_t kBestStart = 2048;  // the area no atlas goes beyond

// Starts at 1, so 0 gives 1, 30 gives 32 and 32 stays 32. int64 keeps the doubling from
// overflowing for any int32 size.
int64_t round_up_to_power_of_two(int64_t value) {
    int64_t power = 1;
    while (power < value) power <<= 1;
    return power;
}

int32_t tallest(Bitmap* const* list, int32_t count) {
    // Null entries are skipped. Every row uses this one height, so a single tall bitmap sets the
    // pitch of all rows.
    int32_t height = 0;
    for (int32_t i = 0; i < count; ++i)
        if (list[i] != nullptr) height = std::max(height, packed_height(*list[i]));
    return height;
}

// The blank record the atlas starts as. The previous name is freed; the pixels were.
void initialise_atlas(Bitmap* atlas) {
    std::free(atlas->name);
    std::free(atlas->source_path);
    // Zeroes every field, including the pixel pointer and the flags, which is why MVI_PackBitmaps
    // frees the pixels before calling this.
    std::memset(atlas, 0, sizeof *atlas);
    static const char kName[] = "atlas";
    atlas->name = static_cast<char*>(std::malloc(sizeof kName));
    if (atlas->name != nullptr) std::memcpy(atlas->name, kName, sizeof kName);
    atlas->state = MV_BITMAP_CREATED;
    atlas->ref_count = 1;
    atlas->lock = services::core_lock_record(MV_LOCK_SHARED_BITMAP);
    atlas->pack_mode = 3;
}

}  // namespace

int32_t packed_width(const Bitmap& bitmap) {
    return std::max(bitmap.pixels != nullptr ? bitmap.pixel_width : bitmap.width, 0);
}
int32_t packed_height(const Bitmap& bitmap) {
    return std::max(bitmap.pixels != nullptr ? bitmap.pixel_height : bitmap.height, 0);
}

bool fit_rows(Bitmap* const* list, int32_t count, int32_t width, int32_t height,
              std::vector<AtlasPlace>* places) {
    // Example with width 64 and two bitmaps 30 wide: the first goes to x=2 and x moves to 34. For
    // the second, 34+30+2 = 66 > 64, so it starts a new row at x=2, y = 2 + row_height + 2.
    const int64_t row_height = tallest(list, count);
    int64_t x = kAtlasGap, y = kAtlasGap;
    if (places != nullptr) places->assign(static_cast<size_t>(count), AtlasPlace{});
    for (int32_t i = 0; i < count; ++i) {
        if (list[i] == nullptr) continue;
        const int64_t w = packed_width(*list[i]);
        // Only a row that already holds a bitmap is closed. A bitmap too wide even at the row
        // start would otherwise wrap forever; instead it fails the next test.
        if (x > kAtlasGap && x + w + kAtlasGap > width) {  // the row is full
            x = kAtlasGap;
            y += row_height + kAtlasGap;
        }
        // The row's bottom must leave the gap above the atlas edge. For height 64 and row_height
        // 30, a second row at y=34 ends at 64 > 62, so the layout fails.
        if (x + w + kAtlasGap > width || y + row_height > height - kAtlasGap) return false;
        if (places != nullptr) (*places)[static_cast<size_t>(i)] = {int32_t(x), int32_t(y)};
        x += w + kAtlasGap;
    }
    return true;
}

AtlasLayout choose_atlas_layout(Bitmap* const* list, int32_t count) {
    AtlasLayout layout;
    layout.row_height = tallest(list, count);
    int64_t area_sum = 0;
    for (int32_t i = 0; i < count; ++i)
        if (list[i] != nullptr) area_sum += int64_t(packed_width(*list[i])) * packed_height(*list[i]);
    // Any size larger than 2048 x 2048 is skipped. A size of equal area is taken only when it is
    // not less square than the best so far; the starting ratio of 1.0 lets a square 2048 x 2048 in
    // but not 4096 x 1024.
    int64_t best_area = int64_t(kBestStart) * kBestStart;
    double best_ratio = 1.0;
    int32_t best_w = 0, best_h = 0;
    // The first round tries every pair of sides from 32 to 1024; rounds 11 and 12 widen the sides
    // up to 2048 and 4096. The loop stops after the first round that finds a fit. Within a round,
    // any later size with a smaller area replaces the best, whatever its ratio.
    for (int e = 10; e <= 12 && best_w == 0; ++e) {
        for (int ye = e - 5; ye <= e; ++ye) {
            for (int xe = e - 5; xe <= e; ++xe) {
                const int32_t w = 1 << xe, h = 1 << ye;
                const int64_t area = int64_t(w) * h;
                const double ratio = double(std::min(w, h)) / double(std::max(w, h));
                if (area > best_area || (area == best_area && ratio < best_ratio)) continue;
                if (!fit_rows(list, count, w, h, nullptr)) continue;
                // The percentage compares the bitmaps' summed area with the atlas area. For
                // example, 300000 pixels in 512 x 1024 prints 57.
                Print("Fits into %dx%d (%d %% full)", w, h,
                      static_cast<int32_t>(double(area_sum) / double(area) * 100.0));
                best_area = area;
                best_ratio = ratio;
                best_w = w;
                best_h = h;
            }
        }
    }
    if (best_w == 0) return layout;
    layout.width = best_w;
    layout.height = best_h;
    // The search ran without places; this pass records them for the chosen size only.
    fit_rows(list, count, best_w, best_h, &layout.places);
    return layout;
}

bool MVI_PackBitmaps(Bitmap* atlas, Bitmap** list, int32_t count) {
    if (atlas == nullptr) return false;
    // Freed here because initialise_atlas zeroes the pointer without freeing it.
    std::free(atlas->pixels);
    atlas->pixels = nullptr;
    initialise_atlas(atlas);
    // The atlas is already reset, so every false return leaves a blank "atlas" record without
    // pixels.
    if (list == nullptr || count <= 0) {
        Print("WARNING: Failed to tile %d bitmaps into any atlas.", count < 0 ? 0 : count);
        return false;
    }
    const AtlasLayout layout = choose_atlas_layout(list, count);
    if (!layout.found()) {
        const Bitmap* first = list[0];
        // The whole atlas is refused; the caller decides what to do without it, so
        // that nothing already built is lost by ending the process here.
        Popup(MV_LEVEL_WARNING,
              "MVI_PackBitmaps unable to find large enough atlas size for %d bitmaps (first bm size %dx%d). "
              "All bitmaps need to fit into 1024x1024 atlas for 100%% cross-platform compatibility.",
              count, first != nullptr ? first->width : 0, first != nullptr ? first->height : 0);
        return false;
    }
    int64_t pot_sum = 0;
    bool alpha = false;
    for (int32_t i = 0; i < count; ++i) {
        if (list[i] == nullptr) continue;
        // Each bitmap is counted at its power-of-two rounded size, so a 30 x 20 bitmap adds 32 x
        // 32 = 1024. The printed ratio compares this total with the one atlas.
        pot_sum += round_up_to_power_of_two(packed_width(*list[i])) *
                   round_up_to_power_of_two(packed_height(*list[i]));
        alpha = alpha || (list[i]->flags & MV_BITMAP_HAS_ALPHA) != 0;
    }
    const int32_t W = layout.width, H = layout.height;
    Print("Choosing %dx%d, packing pixels... (ratio %.2f vs single images)", W, H,
          double(pot_sum) / (double(W) * double(H)));
    // calloc zeroes the buffer, so the gaps and row leftovers stay zero. When it fails, false is
    // returned with the size fields still zero.
    atlas->pixels = static_cast<uint32_t*>(std::calloc(size_t(W) * size_t(H), 4));
    if (atlas->pixels == nullptr) return false;
    atlas->width = atlas->pixel_width = W;
    atlas->height = atlas->pixel_height = H;
    if (alpha) atlas->flags |= MV_BITMAP_HAS_ALPHA;
    for (int32_t i = 0; i < count; ++i) {
        Bitmap* bitmap = list[i];
        if (bitmap == nullptr) continue;
        const AtlasPlace place = layout.places[static_cast<size_t>(i)];
        const int32_t w = packed_width(*bitmap), h = packed_height(*bitmap);
        // Copied row by row because each source row is w pixels wide while an atlas row is W.
        // Frames without pixels, such as repeats left by optimise_sequence, still get their
        // rectangle.
        if (bitmap->pixels != nullptr)
            for (int32_t row = 0; row < h; ++row)
                std::memcpy(atlas->pixels + size_t(place.y + row) * size_t(W) + size_t(place.x),
                            bitmap->pixels + size_t(row) * size_t(w), size_t(w) * 4);
        // For x=2, w=30 and W=64, u runs from 0.03125 to 0.5. v is worked out the same way from y,
        // h and H.
        bitmap->hw.u_left = float(place.x) / float(W);
        bitmap->hw.v_top = float(place.y) / float(H);
        bitmap->hw.u_right = float(place.x + w) / float(W);
        bitmap->hw.v_bottom = float(place.y + h) / float(H);
    }
    Print("Successfully packed %d bitmaps into %dx%d atlas.", count, W, H);
    return true;
}

}  // namespace mirvo::image
