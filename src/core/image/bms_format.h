// The bitmap sequence file (".bms"): the frames' sizes, numbers, rates and texture
// rectangles and one atlas image. docs/bms_format.md describes the layout.
#pragma once

#include <cstddef>
#include <cstdint>

#include "mirvo/bitmap.h"

namespace mirvo::image {

constexpr char kBmsMagic[13] = "MV_Bm_Seq_v1";  // with its zero byte
constexpr size_t kBmsFrameRecordSize = 32;

// Reads a whole ".bms" file's bytes into the bitmap: its frames (each pointing at the
// atlas) and its atlas, named "atlas:" + path. All or nothing: on failure the bitmap
// is left as it was and a popup says why.
bool read_bms(Bitmap* bitmap, const uint8_t* data, size_t size, const char* path);

// Packs the frames that repeat no other frame into a new atlas and writes the ".bms"
// file at a host path. The file is written under a temporary name and renamed when
// complete, so a failure leaves no file behind.
bool MVI_SaveBitmapSequence(Bitmap* bitmap, const char* path);

}  // namespace mirvo::image
