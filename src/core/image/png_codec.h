// PNG through libpng: the size reader, the decoder into the pixel order asked for,
// and the encoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "image/pixel_buffer.h"
#include "mirvo/bitmap.h"

namespace mirvo::image {

bool read_png_dimensions(Bitmap* bitmap, const uint8_t* data, size_t size);
bool decode_png(Bitmap* bitmap, const uint8_t* data, size_t size, PixelOrder order);
// Writes the bitmap's pixels as 8-bit RGBA to an open file; the caller closes it.
bool encode_png(const Bitmap* bitmap, FILE* file, PixelOrder order);

}  // namespace mirvo::image
