// The TGA decoder: the true-colour samples against their reference pictures, the
// kinds it refuses, its orientation and run-length rules, and files that end early.
#include <gtest/gtest.h>

#include "image/tga_codec.h"
#include "image_test_support.h"

namespace mirvo::test {
namespace {

namespace stdfs = std::filesystem;
using image::PixelOrder;

struct SampleCase {
    const char* file;
    bool accepted;
};

TEST(TgaDecode, TrueColourSamplesMatchTheirReferencesAndOtherKindsAreRefused) {
    MIRVO_REQUIRE_TESTDATA();
    const stdfs::path folder = stdfs::path(shared_testdata()) / "tga";
    const SampleCase cases[] = {
        {"ctc24.tga", true},          {"ctc32.tga", true},
        {"utc24.tga", true},          {"utc32.tga", true},
        {"flag_b24.tga", true},       {"flag_b32.tga", true},
        {"flag_t24.tga", true},       {"flag_t32.tga", true},
        {"xing_b24.tga", true},       {"xing_t32.tga", true},
        {"rgb24_bottom_left_rle.tga", true}, {"rgb24_top_left.tga", true},
        {"rgb32_bottom_left.tga", true},     {"rgb32_top_left_rle.tga", true},
        {"shuttle.tga", true},
        // grey, colour-mapped, 16-bit
        {"cbw8.tga", false},          {"ccm8.tga", false},
        {"ctc16.tga", false},         {"utc16.tga", false},
        {"ubw8.tga", false},          {"ucm8.tga", false},
        {"flag_b16.tga", false},      {"xing_t16.tga", false},
        {"football_seal.tga", false}, {"monochrome8_bottom_left_rle.tga", false},
        {"monochrome16_top_left.tga", false}, {"rgb24_top_left_colormap.tga", false},
        {"rgb32_top_left_rle_colormap.tga", false},
    };
    for (const SampleCase& c : cases) {
        const auto bytes = file_bytes(folder / c.file);
        for (PixelOrder order : {PixelOrder::Rgba, PixelOrder::Bgra}) {
            OwnedBitmap bitmap;
            const bool decoded = image::decode_tga(&bitmap, bytes.data(), bytes.size(), order);
            ASSERT_EQ(decoded, c.accepted) << c.file;
            if (!decoded) {
                EXPECT_EQ(bitmap.pixels, nullptr);
                continue;
            }
            EXPECT_EQ(bitmap.flags & (MV_BITMAP_HAS_ALPHA | MV_BITMAP_RELOADABLE),
                      MV_BITMAP_HAS_ALPHA | MV_BITMAP_RELOADABLE);
            const ReferenceImage expected = reference_png(file_bytes(folder / (std::string(c.file) + ".png")), false);
            ASSERT_TRUE(expected.ok);
            ASSERT_EQ(bitmap.width, expected.width) << c.file;
            ASSERT_EQ(bitmap.height, expected.height) << c.file;
            const bool bits24 = bytes[16] == 24;
            for (int y = 0; y < bitmap.height; ++y)
                for (int x = 0; x < bitmap.width; ++x) {
                    const Rgba got = pixel_at(bitmap, x, y, order);
                    // The 32-bit samples store alpha 0 and their references show 255:
                    // colours only there; 24-bit pixels are opaque.
                    ASSERT_EQ(channel_distance(got, expected.pixels[size_t(y) * expected.width + x], false), 0)
                        << c.file << " at " << x << "," << y;
                    if (bits24) {
                        ASSERT_EQ(got.a, 255) << c.file;
                    }
                }
        }
    }
}

// An 18-byte header followed by the given bytes.
std::vector<uint8_t> tga(uint8_t type, int width, int height, uint8_t bits, uint8_t descriptor,
                         const std::vector<uint8_t>& data, uint8_t id_length = 0) {
    std::vector<uint8_t> out(18, 0);
    out[0] = id_length;
    out[2] = type;
    out[12] = uint8_t(width);
    out[13] = uint8_t(width >> 8);
    out[14] = uint8_t(height);
    out[15] = uint8_t(height >> 8);
    out[16] = bits;
    out[17] = descriptor;
    out.insert(out.end(), id_length, 0x55);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

TEST(TgaDecode, OrientationBitsPlaceRowsAndColumns) {
    // 2 x 2, 24-bit, stored rows: (red, green), (blue, white).
    const std::vector<uint8_t> rows = {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255};
    const Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, white{255, 255, 255, 255};
    struct Case {
        uint8_t descriptor;
        Rgba top_left, top_right, bottom_left;
    } cases[] = {
        {0x20, red, green, blue},    // top row first
        {0x00, blue, white, red},    // bottom row first
        {0x30, green, red, white},   // top first, right to left
    };
    for (const Case& c : cases) {
        const auto bytes = tga(2, 2, 2, 24, c.descriptor, rows, 3);
        OwnedBitmap bitmap;
        ASSERT_TRUE(image::decode_tga(&bitmap, bytes.data(), bytes.size(), PixelOrder::Bgra));
        EXPECT_EQ(pixel_at(bitmap, 0, 0, PixelOrder::Bgra), c.top_left) << int(c.descriptor);
        EXPECT_EQ(pixel_at(bitmap, 1, 0, PixelOrder::Bgra), c.top_right) << int(c.descriptor);
        EXPECT_EQ(pixel_at(bitmap, 0, 1, PixelOrder::Bgra), c.bottom_left) << int(c.descriptor);
        EXPECT_TRUE(bitmap.flags & MV_BITMAP_HAS_ALPHA) << "24-bit images still report alpha";
    }
}

TEST(TgaDecode, RunLengthPacketsMayCrossRowsAndStopAtTheBufferEnd) {
    const uint8_t a[4] = {10, 20, 30, 40};
    // 3 x 2 top-down, 32-bit: a repeat packet of 4 fills row 0 and spills into row 1;
    // row 1 then starts again at its first pixel with a literal packet of 3.
    std::vector<uint8_t> data = {0x83, a[0], a[1], a[2], a[3], 0x02, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3};
    auto bytes = tga(10, 3, 2, 32, 0x20, data);
    OwnedBitmap bitmap;
    ASSERT_TRUE(image::decode_tga(&bitmap, bytes.data(), bytes.size(), PixelOrder::Bgra));
    EXPECT_EQ(pixel_at(bitmap, 2, 0, PixelOrder::Bgra), (Rgba{30, 20, 10, 40}));
    EXPECT_EQ(pixel_at(bitmap, 0, 1, PixelOrder::Bgra), (Rgba{1, 1, 1, 1}));
    EXPECT_EQ(pixel_at(bitmap, 2, 1, PixelOrder::Bgra), (Rgba{3, 3, 3, 3}));

    // The last row's packet runs past the buffer: the pixels so far are kept.
    data = {0x82, 9, 9, 9, 9, 0x84, 7, 7, 7, 7};
    bytes = tga(10, 3, 2, 32, 0x20, data);
    OwnedBitmap overrun;
    ASSERT_TRUE(image::decode_tga(&overrun, bytes.data(), bytes.size(), PixelOrder::Rgba));
    EXPECT_EQ(pixel_at(overrun, 2, 1, PixelOrder::Rgba), (Rgba{7, 7, 7, 7}));
}

TEST(TgaDecode, PixelsNoRunReachedAreTransparentBlack) {
    // 23 bytes, 4 x 4 bottom-up: one repeat packet of 128 fills the first stored row
    // (the bottom one) and then runs past the buffer; the three rows above it were
    // never produced by the file.
    const auto bytes = tga(10, 4, 4, 32, 0x08, {0xFF, 10, 20, 30, 40});
    ASSERT_EQ(bytes.size(), 23u);
    for (PixelOrder order : {PixelOrder::Rgba, PixelOrder::Bgra}) {
        OwnedBitmap bitmap;
        ASSERT_TRUE(image::decode_tga(&bitmap, bytes.data(), bytes.size(), order));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(pixel_at(bitmap, x, y, order), y == 3 ? (Rgba{30, 20, 10, 40}) : (Rgba{0, 0, 0, 0}))
                    << x << "," << y;
    }
}

TEST(TgaDecode, FilesEndingEarlyFail) {
    const std::vector<uint8_t> pixel = {1, 2, 3};
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"header cut", std::vector<uint8_t>(10, 0)},
        {"plain data short", tga(2, 2, 2, 24, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9})},
        {"identification past the end", tga(2, 1, 1, 24, 0, {}, 0)},
        {"run packet without its pixel", tga(10, 2, 1, 24, 0, {0x81, 1})},
        {"literal packet short", tga(10, 2, 1, 24, 0, {0x01, 1, 2, 3, 4})},
        {"runs end before the image", tga(10, 2, 2, 24, 0, {0x81, 1, 2, 3})},
    };
    cases[2].bytes[0] = 200;  // an identification field longer than the file
    for (const Case& c : cases) {
        OwnedBitmap bitmap;
        EXPECT_FALSE(image::decode_tga(&bitmap, c.bytes.data(), c.bytes.size(), PixelOrder::Rgba)) << c.what;
        EXPECT_EQ(bitmap.pixels, nullptr) << c.what;
    }
    OwnedBitmap size_only;
    EXPECT_FALSE(image::read_tga_dimensions(&size_only, cases[0].bytes.data(), cases[0].bytes.size()));
    const auto whole = tga(2, 300, 2, 24, 0, {});
    EXPECT_TRUE(image::read_tga_dimensions(&size_only, whole.data(), whole.size()));
    EXPECT_EQ(size_only.width, 300);
    EXPECT_EQ(size_only.height, 2);
}

}  // namespace
}  // namespace mirvo::test
