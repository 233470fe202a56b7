// Atlas packing: bitmaps copied in rows into one new bitmap whose sides are powers of
// two, each given the texture rectangle of its place. Fonts pack their glyph images
// this way and bitmap sequences their frames.
#pragma once

#include <cstdint>
#include <vector>

#include "mirvo/bitmap.h"

namespace mirvo::image {

// Space between neighbours and around the edges, left transparent.
constexpr int32_t kAtlasGap = 2;

// Where the row layout puts each bitmap in an atlas of one size.
struct AtlasPlace {
    int32_t x = 0, y = 0;
};
struct AtlasLayout {
    int32_t width = 0, height = 0;  // the atlas; 0 x 0 when no size holds the list
    int32_t row_height = 0;         // the tallest bitmap of the list
    std::vector<AtlasPlace> places; // one per bitmap, in list order
    bool found() const { return width > 0; }
};

// The size of a bitmap's pixel data (its drawn size when it has no pixel size).
int32_t packed_width(const Bitmap& bitmap);
int32_t packed_height(const Bitmap& bitmap);

// The row layout of the list in width x height; false when some bitmap does not fit.
bool fit_rows(Bitmap* const* list, int32_t count, int32_t width, int32_t height,
              std::vector<AtlasPlace>* places);

// The size search: the smallest power-of-two atlas (preferring the squarer of equal
// areas) that holds the list, from 32 up to 2048 x 2048 in area; not found when none
// does. Prints a line for every size that fits.
AtlasLayout choose_atlas_layout(Bitmap* const* list, int32_t count);

// Frees the atlas's pixels, makes it a blank record named "atlas" and fills it with
// the list, setting each bitmap's texture rectangle. False for an empty list and
// when no atlas size holds the list (after the popup).
bool MVI_PackBitmaps(Bitmap* atlas, Bitmap** list, int32_t count);

}  // namespace mirvo::image
