// Arbitrary bytes as a TGA file, decoded in both byte orders.
#include "image/tga_codec.h"
#include "image_decoders_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace mirvo;
    fuzz::limit_pixels();
    fuzz::check_decoder(image::decode_tga, data, size, image::PixelOrder::Rgba);
    fuzz::check_decoder(image::decode_tga, data, size, image::PixelOrder::Bgra);
    return 0;
}
