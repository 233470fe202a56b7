// The JPEG decoder against libjpeg-turbo's own decode of the shared samples, grey
// and CMYK images made here, and damaged files.
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "image/jpeg_codec.h"
#include "image_test_support.h"

namespace mirvo::test {
namespace {

namespace stdfs = std::filesystem;
using image::PixelOrder;

// The manager must stay the first member so that info->err, which points at it, can be cast back
// to the whole struct to reach the jump buffer.
struct TestJpegError {
    jpeg_error_mgr manager;
    std::jmp_buf back;
};

// Replaces the library's default error exit, which ends the program, with a jump back to the
// setjmp in reference_jpeg.
void test_error_exit(j_common_ptr info) { std::longjmp(reinterpret_cast<TestJpegError*>(info->err)->back, 1); }
// Silences warnings, such as those for damaged files.
void quiet(j_common_ptr) {}

// The library's plain decode to R, G, B (the reference); empty on an error.
std::vector<Rgba> reference_jpeg(const std::vector<uint8_t>& bytes, int& width, int& height) {
    jpeg_decompress_struct info{};
    TestJpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = test_error_exit;
    error.manager.output_message = quiet;
    std::vector<Rgba> out;
    // setjmp must run before any library call that can fail; after a jump the decompressor is
    // destroyed and an empty vector signals the error.
    if (setjmp(error.back)) {
        jpeg_destroy_decompress(&info);
        return {};
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    // Set between reading the header and starting decompression, so the library converts grey or
    // YCbCr input to three RGB samples.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    width = int(info.output_width);
    height = int(info.output_height);
    std::vector<uint8_t> row(size_t(width) * 3);
    while (info.output_scanline < info.output_height) {
        JSAMPROW target = row.data();
        // One scanline per call; output_scanline advances, which ends the loop.
        jpeg_read_scanlines(&info, &target, 1);
        // JPEG has no alpha, so every reference pixel is opaque.
        for (int x = 0; x < width; ++x) out.push_back({row[3 * x], row[3 * x + 1], row[3 * x + 2], 255});
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return out;
}

// A small JPEG of the given colour space made with the library (grey: one
// component; CMYK: four, as Adobe writes them, inverted).
std::vector<uint8_t> make_jpeg(J_COLOR_SPACE space, int components, const std::vector<uint8_t>& pixel) {
    // Uses the library's default error handler, so a failure here ends the whole test program
    // rather than returning.
    jpeg_compress_struct info{};
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* memory = nullptr;
    unsigned long size = 0;
    // The library allocates the output memory; it is copied into a vector and then freed after the
    // compressor is destroyed.
    jpeg_mem_dest(&info, &memory, &size);
    info.image_width = 16;
    info.image_height = 8;
    info.input_components = components;
    info.in_color_space = space;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row;
    // One row of 16 identical pixels is written for each of the 8 scanlines, so every pixel of the
    // image holds the same stored sample.
    for (int x = 0; x < 16; ++x) row.insert(row.end(), pixel.begin(), pixel.end());
    while (info.next_scanline < info.image_height) {
        JSAMPROW target = row.data();
        jpeg_write_scanlines(&info, &target, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> out(memory, memory + size);
    std::free(memory);
    return out;
}

TEST(JpegDecode, SamplesMatchTheLibrarysOwnDecodeInBothOrders) {
    MIRVO_REQUIRE_TESTDATA();
    const stdfs::path folder = stdfs::path(shared_testdata()) / "jpeg";
    for (const char* file : {"testorig.jpg", "testimgint.jpg", "testimgari.jpg"}) {
        const auto bytes = file_bytes(folder / file);
        int width = 0, height = 0;
        const auto expected = reference_jpeg(bytes, width, height);
        ASSERT_FALSE(expected.empty()) << file;
        // Both byte orders are compared with the same reference because pixel_at undoes the order.
        for (PixelOrder order : {PixelOrder::Rgba, PixelOrder::Bgra}) {
            OwnedBitmap bitmap;
            ASSERT_TRUE(image::decode_jpeg(&bitmap, bytes.data(), bytes.size(), order)) << file;
            ASSERT_EQ(bitmap.width, width);
            ASSERT_EQ(bitmap.height, height);
            EXPECT_FALSE(bitmap.flags & MV_BITMAP_HAS_ALPHA);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    ASSERT_EQ(pixel_at(bitmap, x, y, order), expected[size_t(y) * width + x])
                        << file << " at " << x << "," << y;
        }
        // HAS_ALPHA is preset to show that the dimensions call clears it; pixels must stay null
        // because nothing is decoded.
        OwnedBitmap size_only;
        size_only.flags = MV_BITMAP_HAS_ALPHA;
        ASSERT_TRUE(image::MVI_GetImageDimensionsJPG(&size_only, bytes.data(), bytes.size()));
        EXPECT_EQ(size_only.width, width);
        EXPECT_EQ(size_only.flags & MV_BITMAP_HAS_ALPHA, 0);
        EXPECT_EQ(size_only.pixels, nullptr);
    }
}

TEST(JpegDecode, GreyAndCmykImagesBecomeColourPixels) {
    struct Case {
        const char* what;
        J_COLOR_SPACE space;
        int components;
        std::vector<uint8_t> stored;
        Rgba expected;
    } cases[] = {
        {"grey", JCS_GRAYSCALE, 1, {90}, {90, 90, 90, 255}},
        // Inverted CMYK (255 = no ink): cyan-free, some magenta, no yellow, light black.
        {"cmyk", JCS_CMYK, 4, {255, 127, 255, 200}, {200, 100, 200, 255}},
    };
    // The CMYK expectation matches scaling each stored ink by the stored black: 255*200/255 = 200
    // and 127*200/255 ≈ 100.
    for (const Case& c : cases) {
        const auto bytes = make_jpeg(c.space, c.components, c.stored);
        for (PixelOrder order : {PixelOrder::Rgba, PixelOrder::Bgra}) {
            OwnedBitmap bitmap;
            ASSERT_TRUE(image::decode_jpeg(&bitmap, bytes.data(), bytes.size(), order)) << c.what;
            ASSERT_EQ(bitmap.width, 16);
            // An interior pixel, compared with a tolerance of 3 because quality 95 is still lossy.
            EXPECT_LE(channel_distance(pixel_at(bitmap, 5, 5, order), c.expected), 3)
                << c.what << " " << pixel_at(bitmap, 5, 5, order);
        }
    }
}

TEST(JpegDecode, DamagedFilesFailOrDecodeWholly) {
    MIRVO_REQUIRE_TESTDATA();
    const stdfs::path folder = stdfs::path(shared_testdata()) / "jpeg";
    struct Case {
        const char* file;
        bool decodes;
    } cases[] = {
        {"testorig12.jpg", false},      // 12-bit samples
        {"truncated_jpeg.jpg", true},   // the rest is filled in, with a warning
        // Junk before the first marker, a stray FF00 in the header, a cut APP14: the
        // library skips or tolerates them.
        {"junk_jpeg_header.jpg", true},
        {"jpeg_ff00_header.jpg", true},
        {"truncated_app14.jpg", true},
    };
    for (const Case& c : cases) {
        const auto bytes = file_bytes(folder / c.file);
        OwnedBitmap bitmap;
        const bool decoded = image::decode_jpeg(&bitmap, bytes.data(), bytes.size(), PixelOrder::Rgba);
        EXPECT_EQ(decoded, c.decodes) << c.file;
        // Success and an allocated buffer must go together: a failed decode leaves pixels null.
        EXPECT_EQ(decoded, bitmap.pixels != nullptr) << c.file;
    }
    const auto whole = file_bytes(folder / "testorig.jpg");
    // Lengths 0, 2 and 100 give an empty input, only the start-of-image marker, and a header cut
    // short; each must fail without a buffer.
    for (size_t length : {size_t(0), size_t(2), size_t(100)}) {
        OwnedBitmap bitmap;
        EXPECT_FALSE(image::decode_jpeg(&bitmap, whole.data(), length, PixelOrder::Rgba)) << length;
        EXPECT_EQ(bitmap.pixels, nullptr);
    }
}

}  // namespace
}  // namespace mirvo::test
