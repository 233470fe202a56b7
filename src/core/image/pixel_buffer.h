// Pixel buffers of the image codecs: the byte order inside a pixel, and the one
// allocation every decoder makes, refused for sizes no image of ours can have.
#pragma once

#include <cstddef>
#include <cstdint>

#include "mirvo/bitmap.h"

namespace mirvo::image {

enum class PixelOrder { Rgba, Bgra };

// The renderer's order once it has been asked (B, G, R, A when it answers 1), else
// R, G, B, A.
PixelOrder current_pixel_order();

// The largest pixel count a decoder accepts (width x height): 2^28 pixels, a 1 GiB
// buffer. The fuzz targets lower it so that a lying header costs little time.
uint64_t decode_pixel_limit();
void set_decode_pixel_limit(uint64_t pixels);

// A buffer of width x height pixels from the C allocator, not cleared; null when a
// size is not positive, the count is above the limit or the allocation fails.
uint32_t* allocate_decoded_pixels(int64_t width, int64_t height);

// The most bytes a picture decoded from a file of `file_size` bytes may take:
// max(64 MiB, 1024 x the file size). Real pictures stay far inside it, while a
// header that lies about its size cannot make a small file cost gigabytes.
uint64_t decoded_size_limit(uint64_t file_size);

// Whether a picture of width x height pixels may be decoded from a file of
// `file_size` bytes; when not, logs at WARNING the file, its claimed size and the
// rule. Asked before any buffer of that size is allocated.
bool decoded_size_allowed(const Bitmap* bitmap, int64_t width, int64_t height, uint64_t file_size);

// The file a decoder on this thread reads while the scope lives: the name messages
// show (the bitmap's own name otherwise).
class DecodingFile {
  public:
    explicit DecodingFile(const char* name);
    ~DecodingFile();
    DecodingFile(const DecodingFile&) = delete;
    DecodingFile& operator=(const DecodingFile&) = delete;

  private:
    const char* previous_;
};

// Sets the sizes a decoder reports together with its buffer.
void set_decoded_size(Bitmap* bitmap, int32_t width, int32_t height);

// The name a message shows for a bitmap.
const char* bitmap_label(const Bitmap* bitmap);

}  // namespace mirvo::image
