// Arbitrary bytes through the three size readers: they never read past the input,
// never leave a buffer and never report a negative size.
#include <initializer_list>

#include "image/jpeg_codec.h"
#include "image/png_codec.h"
#include "image/tga_codec.h"
#include "image_decoders_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace mirvo;
    for (auto reader : {image::read_png_dimensions, image::MVI_GetImageDimensionsJPG, image::read_tga_dimensions}) {
        Bitmap bitmap{};
        const bool read = reader(&bitmap, data, size);
        fuzz::require(bitmap.pixels == nullptr);
        fuzz::require(!read || (bitmap.width >= 0 && bitmap.height >= 0));
    }
    return 0;
}
