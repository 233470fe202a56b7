// JPEG through libjpeg(-turbo): the size reader, the decoder into the pixel order
// asked for, and the encoder.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/pixel_buffer.h"
#include "mirvo/bitmap.h"

namespace mirvo::image {

bool MVI_GetImageDimensionsJPG(Bitmap* bitmap, const uint8_t* data, size_t size);
bool decode_jpeg(Bitmap* bitmap, const uint8_t* data, size_t size, PixelOrder order);
// Writes the bitmap's colour channels at the given quality to a host path.
bool encode_jpeg(const Bitmap* bitmap, const char* host_path, int32_t quality, PixelOrder order);

}  // namespace mirvo::image
