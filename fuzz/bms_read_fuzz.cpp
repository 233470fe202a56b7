// Arbitrary bytes as a bitmap sequence file. The reader either refuses it, leaving the
// bitmap empty, or gives frames inside an atlas it decoded: every rectangle within
// the atlas, every frame pointing at it, the atlas pixels all readable.
#include <cstdint>
#include <cstdlib>

#include "image/bms_format.h"
#include "image/pixel_buffer.h"
#include "image/sequence_frames.h"

namespace {

void require(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace mirvo;
    // A lying size costs no more than a small image.
    image::set_decode_pixel_limit(1 << 20);
    Bitmap bitmap{};
    if (image::read_bms(&bitmap, data, size, "fuzz.bms")) {
        require(bitmap.atlas != nullptr && bitmap.atlas->pixels != nullptr);
        require(bitmap.frame_count >= 0 && (bitmap.frame_count == 0 || bitmap.frames != nullptr));
        const Bitmap& atlas = *bitmap.atlas;
        const size_t bytes = size_t(atlas.pixel_width) * size_t(atlas.pixel_height) * 4;
        require(bytes > 0);
        volatile uint8_t last = reinterpret_cast<const uint8_t*>(atlas.pixels)[bytes - 1];
        (void)last;
        for (int32_t i = 0; i < bitmap.frame_count; ++i) {
            const Bitmap& frame = bitmap.frames[i];
            require(frame.atlas == bitmap.atlas);
            require(frame.hw.u_left >= 0.0f && frame.hw.u_left <= frame.hw.u_right && frame.hw.u_right <= 1.0f);
            require(frame.hw.v_top >= 0.0f && frame.hw.v_top <= frame.hw.v_bottom && frame.hw.v_bottom <= 1.0f);
            require(frame.width >= 0 && frame.height >= 0);
        }
    } else {
        require(bitmap.frames == nullptr && bitmap.frame_count == 0 && bitmap.atlas == nullptr);
    }
    image::free_sequence(&bitmap);
    return 0;
}
