// Shared checks of the image decoder fuzz targets: a decoder either fails and
// leaves no buffer, or succeeds with a buffer of the size it reports, every byte of
// which can be read; the buffer is freed here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "image/pixel_buffer.h"
#include "mirvo/bitmap.h"

namespace mirvo::fuzz {

inline void require(bool condition) {
    if (!condition) __builtin_trap();
}

// A small limit, so that a lying header costs little time; real images are far
// smaller than the inputs' 64 KiB allow anyway.
inline void limit_pixels() { image::set_decode_pixel_limit(uint64_t{1} << 18); }

template <typename Decoder>
void check_decoder(Decoder decode, const uint8_t* data, size_t size, image::PixelOrder order) {
    Bitmap bitmap{};
    const bool decoded = decode(&bitmap, data, size, order);
    require(decoded == (bitmap.pixels != nullptr));
    if (decoded) {
        require(bitmap.width > 0 && bitmap.height > 0);
        // The decoded-size rule: never more than max(64 MiB, 1024 x the input).
        require(uint64_t(bitmap.width) * uint64_t(bitmap.height) * 4 <= image::decoded_size_limit(size));
        require(bitmap.pixel_width == bitmap.width && bitmap.pixel_height == bitmap.height);
        const auto* bytes = reinterpret_cast<const volatile uint8_t*>(bitmap.pixels);
        uint32_t sum = 0;
        const size_t total = size_t(bitmap.width) * size_t(bitmap.height) * 4;
        for (size_t i = 0; i < total; i += 61) sum += bytes[i];
        sum += bytes[total - 1];
        (void)sum;
    }
    std::free(bitmap.pixels);
}

}  // namespace mirvo::fuzz
