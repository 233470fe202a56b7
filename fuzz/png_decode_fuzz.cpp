// Arbitrary bytes as a PNG file, decoded in the byte order the last byte picks.
#include "image/png_codec.h"
#include "image_decoders_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace mirvo;
    fuzz::limit_pixels();
    const auto order = size > 0 && (data[size - 1] & 1) ? image::PixelOrder::Bgra : image::PixelOrder::Rgba;
    fuzz::check_decoder(image::decode_png, data, size, order);
    return 0;
}
