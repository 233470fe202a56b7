// TGA, the core's own: true-colour images of 24 or 32 bits, stored plainly or
// run-length encoded, top-down or bottom-up; written as 32-bit bottom-up.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/pixel_buffer.h"
#include "mirvo/bitmap.h"

namespace mirvo::image {

bool read_tga_dimensions(Bitmap* bitmap, const uint8_t* data, size_t size);
bool decode_tga(Bitmap* bitmap, const uint8_t* data, size_t size, PixelOrder order);
bool encode_tga(const Bitmap* bitmap, const char* host_path, PixelOrder order);

}  // namespace mirvo::image
