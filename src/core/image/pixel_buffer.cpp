// Pixel order, the decoders' allocation and its limit.
#include "image/pixel_buffer.h"

#include <atomic>
#include <cstdlib>

#include "mirvo/levels.h"
#include "runtime/core_state.h"
#include "runtime/log.h"

namespace mirvo::image {

namespace {
// The default of 2^28 pixels caps a buffer at 2^30 bytes at four bytes a pixel. Relaxed atomics
// suffice because only this one value is read and written, and no other data is ordered by it.
std::atomic<uint64_t> g_pixel_limit{uint64_t{1} << 28};
// This is per thread, so decoders on different threads each name their own file in messages.
thread_local const char* t_decoding_file = nullptr;

constexpr uint64_t kDecodedFloor = uint64_t{64} << 20;
constexpr uint64_t kDecodedPerFileByte = 1024;
}  // namespace

// Saves the name already set, so a nested scope restores the outer one on exit. Scopes must
// therefore end in the reverse order of their creation.
DecodingFile::DecodingFile(const char* name) : previous_(t_decoding_file) { t_decoding_file = name; }
DecodingFile::~DecodingFile() { t_decoding_file = previous_; }

uint64_t decoded_size_limit(uint64_t file_size) {
    // Saturates instead of wrapping. A 100 KiB file gives 102400 x 1024 = 100 MiB, which is above
    // the 64 MiB floor; a 10 KiB file gives 10 MiB, so the floor wins.
    const uint64_t scaled =
        file_size > UINT64_MAX / kDecodedPerFileByte ? UINT64_MAX : file_size * kDecodedPerFileByte;
    return scaled > kDecodedFloor ? scaled : kDecodedFloor;
}

bool decoded_size_allowed(const Bitmap* bitmap, int64_t width, int64_t height, uint64_t file_size) {
    if (width <= 0 || height <= 0) return true;  // nothing is allocated for it
    // Both sides are below 2^32 for every format, so the product cannot overflow.
    const uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4;
    // A 1 MiB file gets a limit of 1 GiB, so a header claiming 20000 x 20000 pixels (1.6e9 bytes)
    // is refused here.
    if (bytes <= decoded_size_limit(file_size)) return true;
    runtime::Log(MV_LEVEL_WARNING,
                 "Image '%s' refused: it claims %lldx%lld pixels (%llu bytes decoded) from a file of %llu "
                 "bytes; a decoded picture may take at most max(64 MiB, 1024 x its file size), %llu bytes.\n",
                 t_decoding_file != nullptr ? t_decoding_file : bitmap_label(bitmap),
                 static_cast<long long>(width), static_cast<long long>(height),
                 static_cast<unsigned long long>(bytes), static_cast<unsigned long long>(file_size),
                 static_cast<unsigned long long>(decoded_size_limit(file_size)));
    return false;
}

PixelOrder current_pixel_order() {
    return runtime::core().pixel_order == 1 ? PixelOrder::Bgra : PixelOrder::Rgba;
}

uint64_t decode_pixel_limit() { return g_pixel_limit.load(std::memory_order_relaxed); }
void set_decode_pixel_limit(uint64_t pixels) { g_pixel_limit.store(pixels, std::memory_order_relaxed); }

uint32_t* allocate_decoded_pixels(int64_t width, int64_t height) {
    if (width <= 0 || height <= 0) return nullptr;
    const uint64_t count = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    // The count is checked before it is multiplied by four, so under the default limit the byte
    // count stays at most 1 GiB.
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
