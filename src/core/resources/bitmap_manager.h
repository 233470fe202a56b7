// The bitmap manager: bitmaps shared by name in one fixed table, counted, hibernated
// when their count reaches zero and brought back on the next request; blank bitmaps
// and render targets; the interface slots 84 to 93.
#pragma once

#include <cstdint>

#include "mirvo/bitmap.h"
#include "mirvo/types.h"

namespace mirvo::resources {

constexpr int32_t kBitmapTableSize = 768;
constexpr int16_t kReferenceCap = 4096;

// Interface slots 84 to 93.
Bitmap* GetBitmap(const char* name);
Bitmap* GetBitmapEx(const char* name, int32_t flags);
Bitmap* LoadBitmap(const char* name, int32_t flags);
void ReleaseBitmap(Bitmap* bitmap);
bool8 SaveBitmap(Bitmap* bitmap, const char* path, int32_t quality);
void RefreshBitmap(Bitmap* bitmap);
bool8 ResizeBitmap(Bitmap* bitmap, int32_t width, int32_t height);
void SetBitmapCacheMode(Bitmap* bitmap, int32_t flags);
Bitmap* CreateBitmap(const char* name, int32_t width, int32_t height, int32_t kind);
void SetBitmapFrame(Bitmap* bitmap, int32_t frame);

// Whether a file for the name can be found the way GetBitmap looks for one, without
// taking an entry: true for placeholders and for names only loading can tell
// (downloads, numbered frames).
bool bitmap_file_found(const char* name);

// The cache mode GetBitmap applies; fonts take its low byte as theirs.
int16_t default_cache_mode();

// The table, for the renderer's start-up and shutdown, the release at exit and tests.
Bitmap* bitmap_entry(int32_t index);  // null past the table
int32_t bitmap_used_count();
bool bitmap_in_table(const Bitmap* bitmap);

// The decoder of plain image files: the image loader's LoadImage unless another is
// set (null sets it back). Tests put one here that waits.
using ImageDecoder = bool8 (*)(Bitmap* bitmap, const char* path);
void set_image_decoder(ImageDecoder decoder);

// Installs the table where renderer start-up and shutdown find it.
void install_bitmap_residents();
// Releases every bitmap at shutdown and empties the table.
void release_bitmap_table();

}  // namespace mirvo::resources
