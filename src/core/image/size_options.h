// The resource manifest's options for one bitmap: the size it is drawn at ("w", "h")
// and its pack mode ("pack_mode"), applied after its pixels were loaded.
#pragma once

#include <cstdint>

#include "mirvo/bitmap.h"

namespace mirvo::image {

// The pack mode a manifest value names; -1 for a value not in the table.
int16_t pack_mode_of_name(const char* value);

// Keeps the pixel size, then takes the drawn size and pack mode from the manifest
// entry of `name`. True only when the pack mode is "PAD_TRANSPARENT".
bool apply_size_options(Bitmap* bitmap, const char* name);

}  // namespace mirvo::image
