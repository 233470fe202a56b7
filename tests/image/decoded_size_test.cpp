// The decoded-size rule: a picture may decode to at most max(64 MiB, 1024 x its
// file's size). Small files whose headers claim huge pictures are refused, with the
// file, the claimed size and the rule, before their buffer is allocated; pictures
// inside the rule decode as before. Every file here is made in the test.
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "image/jpeg_codec.h"
#include "image/png_codec.h"
#include "image/tga_codec.h"
#include "image_test_support.h"
#include "message_capture.h"

namespace mirvo::test {
namespace {

using image::PixelOrder;

constexpr uint64_t kMiB = uint64_t{1} << 20;

TEST(DecodedSize, LimitIsTheLargerOf64MiBAnd1024TimesTheFile) {
    EXPECT_EQ(image::decoded_size_limit(0), 64 * kMiB);
    EXPECT_EQ(image::decoded_size_limit(64 * 1024), 64 * kMiB);
    EXPECT_EQ(image::decoded_size_limit(64 * 1024 + 1), (64 * 1024 + 1) * uint64_t{1024});
    EXPECT_EQ(image::decoded_size_limit(kMiB), 1024 * kMiB);
    EXPECT_EQ(image::decoded_size_limit(UINT64_MAX), UINT64_MAX);

    MessageCapture messages;
    struct Case {
        int64_t width, height;
        uint64_t file_size;
        bool allowed;
    } cases[] = {
        {4096, 4096, 100, true},  // a flat 4096 x 4096 picture: exactly 64 MiB
        {4097, 4096, 100, false},
        {16384, 16384, kMiB, true},  // one colour at 16384 x 16384 in 1 MiB
        {16384, 16384, kMiB - 1, false},
        {16384, 16384, 627, false},  // the lying JPEG header
        {65535, 65535, 18, false},
        {0, 65535, 18, true},  // nothing to allocate
    };
    for (const Case& c : cases) {
        Bitmap bitmap{};
        EXPECT_EQ(image::decoded_size_allowed(&bitmap, c.width, c.height, c.file_size), c.allowed)
            << c.width << "x" << c.height << " from " << c.file_size;
    }
}

std::vector<uint8_t> tga_header(int width, int height) {
    std::vector<uint8_t> out(18, 0);
    out[2] = 10;  // run-length encoded
    out[12] = uint8_t(width);
    out[13] = uint8_t(width >> 8);
    out[14] = uint8_t(height);
    out[15] = uint8_t(height >> 8);
    out[16] = 32;
    out[17] = 8;
    return out;
}

// A one-pixel PNG whose header is patched to the given size (CRC recomputed).
std::vector<uint8_t> lying_png(uint32_t width, uint32_t height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = image.height = 1;
    image.format = PNG_FORMAT_RGBA;
    const uint8_t pixel[4] = {1, 2, 3, 4};
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, pixel, 0, nullptr);
    std::vector<uint8_t> out(size);
    png_image_write_to_memory(&image, out.data(), &size, 0, pixel, 0, nullptr);
    out.resize(size);
    for (int i = 0; i < 4; ++i) {
        out[16 + i] = uint8_t(width >> (24 - 8 * i));
        out[20 + i] = uint8_t(height >> (24 - 8 * i));
    }
    const uint32_t crc = static_cast<uint32_t>(crc32(0, out.data() + 12, 17));
    for (int i = 0; i < 4; ++i) out[29 + i] = uint8_t(crc >> (24 - 8 * i));
    return out;
}

// An 8 x 8 JPEG (baseline or progressive) whose frame header claims the given size.
std::vector<uint8_t> lying_jpeg(uint16_t width, uint16_t height, bool progressive) {
    jpeg_compress_struct info{};
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* memory = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &memory, &size);
    info.image_width = info.image_height = 8;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    if (progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(8 * 3, 128);
    while (info.next_scanline < info.image_height) {
        JSAMPROW target = row.data();
        jpeg_write_scanlines(&info, &target, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> out(memory, memory + size);
    std::free(memory);
    for (size_t at = 2; at + 9 < out.size(); ++at)
        if (out[at] == 0xFF && (out[at + 1] == 0xC0 || out[at + 1] == 0xC2)) {
            out[at + 5] = uint8_t(height >> 8);
            out[at + 6] = uint8_t(height);
            out[at + 7] = uint8_t(width >> 8);
            out[at + 8] = uint8_t(width);
            break;
        }
    return out;
}

using Decoder = bool (*)(Bitmap*, const uint8_t*, size_t, PixelOrder);

TEST(DecodedSize, SmallFilesClaimingHugePicturesAreRefusedBeforeTheirBuffer) {
    struct Case {
        const char* name;
        Decoder decode;
        std::vector<uint8_t> bytes;
        const char* claim;
    } cases[] = {
        {"lying.tga", image::decode_tga, tga_header(16384, 16384), "16384x16384"},
        {"lying.png", image::decode_png, lying_png(16384, 16384), "16384x16384"},
        {"lying.jpg", image::decode_jpeg, lying_jpeg(16384, 16384, false), "16384x16384"},
        {"progressive.jpg", image::decode_jpeg, lying_jpeg(16384, 16384, true), "16384x16384"},
    };
    for (const Case& c : cases) {
        MessageCapture messages;
        OwnedBitmap bitmap;
        bitmap.name = const_cast<char*>(c.name);
        EXPECT_FALSE(c.decode(&bitmap, c.bytes.data(), c.bytes.size(), PixelOrder::Rgba)) << c.name;
        EXPECT_EQ(bitmap.pixels, nullptr) << c.name;
        const std::string said =
            std::string("Image '") + c.name + "' refused: it claims " + c.claim +
            " pixels (1073741824 bytes decoded) from a file of " + std::to_string(c.bytes.size()) +
            " bytes; a decoded picture may take at most max(64 MiB, 1024 x its file "
            "size), 67108864 bytes.\n";
        EXPECT_TRUE(messages.said(said)) << c.name << "\n"
                                         << ::testing::PrintToString(messages.all());
        EXPECT_FALSE(messages.said_starting("Load JPG - JPEG out of memory")) << c.name;
        bitmap.name = nullptr;
    }
}

TEST(DecodedSize, PicturesInsideTheRuleStillDecode) {
    // 300 x 200 pixels from a 1-pixel PNG's data is inside the rule: libpng reads the
    // header, the buffer is allocated, and the data then runs out.
    MessageCapture messages;
    const auto png = lying_png(300, 200);
    OwnedBitmap bitmap;
    EXPECT_FALSE(image::decode_png(&bitmap, png.data(), png.size(), PixelOrder::Rgba));
    EXPECT_FALSE(messages.said_starting("Image '(null)' refused"));
    // A real picture decodes whole.
    const auto jpeg = lying_jpeg(8, 8, true);
    OwnedBitmap picture;
    EXPECT_TRUE(image::decode_jpeg(&picture, jpeg.data(), jpeg.size(), PixelOrder::Rgba));
    EXPECT_EQ(picture.width, 8);
}

}  // namespace
}  // namespace mirvo::test
