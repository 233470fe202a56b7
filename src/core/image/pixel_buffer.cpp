// Pixel order, the decoders' allocation and its limit.
#include "image/pixel_buffer.h"

#include <atomic>
#include <cstdlib>

#include "runtime/core_state.h"

namespace mirvo::image {

namespace {
std::atomic<uint64_t> g_pixel_limit{uint64_t{1} << 28};
}

PixelOrder current_pixel_order() {
    return runtime::core().pixel_order == 1 ? PixelOrder::Bgra : PixelOrder::Rgba;
}

uint64_t decode_pixel_limit() { return g_pixel_limit.load(std::memory_order_relaxed); }
void set_decode_pixel_limit(uint64_t pixels) { g_pixel_limit.store(pixels, std::memory_order_relaxed); }

uint32_t* allocate_decoded_pixels(int64_t width, int64_t height) {
    if (width <= 0 || height <= 0) return nullptr;
    const uint64_t count = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    if (count > decode_pixel_limit()) return nullptr;
    return static_cast<uint32_t*>(std::malloc(static_cast<size_t>(count) * 4));
}

void set_decoded_size(Bitmap* bitmap, int32_t width, int32_t height) {
    bitmap->width = bitmap->pixel_width = width;
    bitmap->height = bitmap->pixel_height = height;
}

const char* bitmap_label(const Bitmap* bitmap) {
    return bitmap != nullptr && bitmap->name != nullptr ? bitmap->name : "(null)";
}

}  // namespace mirvo::image
