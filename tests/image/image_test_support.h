// Helpers of the image tests: file bytes, bitmaps that free what they hold, pixels
// written and read by channel in either order, and an independent PNG decode through
// libpng's simplified interface as the reference.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "image/pixel_buffer.h"
#include "mirvo/bitmap.h"

namespace mirvo::test {

// An empty value makes MIRVO_REQUIRE_TESTDATA skip the test instead of failing it.
inline std::string shared_testdata() { return MIRVO_SHARED_TESTDATA; }

// The do/while(0) wrapper lets the macro stand as one statement, even after an unbraced if;
// GTEST_SKIP returns from the enclosing function, so the macro belongs directly in a test body.
#define MIRVO_REQUIRE_TESTDATA()                                               \
    do {                                                                       \
        if (::mirvo::test::shared_testdata().empty()) GTEST_SKIP() << "no shared test data"; \
    } while (0)

// A file that cannot be opened gives an empty vector, not an error, so callers must check the
// bytes they got.
inline std::vector<uint8_t> file_bytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

// A Bitmap whose pixels are freed with it.
struct OwnedBitmap : Bitmap {
    // Zero-initialises every Bitmap field, so pixels starts null and the destructor's free is
    // harmless on a bitmap never filled.
    OwnedBitmap() : Bitmap{} {}
    // The pixels left here by fill_bitmap or by the code under test are released with std::free.
    ~OwnedBitmap() { std::free(pixels); }
    // Copies are deleted because two copies would free the same pixel pointer.
    OwnedBitmap(const OwnedBitmap&) = delete;
    OwnedBitmap& operator=(const OwnedBitmap&) = delete;
};

struct Rgba {
    uint8_t r, g, b, a;
    bool operator==(const Rgba&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Rgba& c) {
    return out << "(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << "," << int(c.a) << ")";
}

inline Rgba pixel_at(const Bitmap& bitmap, int x, int y, image::PixelOrder order) {
    // Rows are pixel_width pixels apart, not width, at 4 bytes each; converting to size_t before
    // multiplying keeps large offsets from overflowing int. For x=1, y=2 and pixel_width=3 the
    // offset is (6+1)*4 = 28 bytes.
    const auto* p = reinterpret_cast<const uint8_t*>(bitmap.pixels) + (size_t(y) * bitmap.pixel_width + x) * 4;
    return order == image::PixelOrder::Bgra ? Rgba{p[2], p[1], p[0], p[3]} : Rgba{p[0], p[1], p[2], p[3]};
}

inline void set_pixel(Bitmap& bitmap, int x, int y, Rgba c, image::PixelOrder order) {
    auto* p = reinterpret_cast<uint8_t*>(bitmap.pixels) + (size_t(y) * bitmap.pixel_width + x) * 4;
    // Mirrors pixel_at: in Bgra order the red and blue bytes trade places and green and alpha stay
    // put.
    const uint8_t bytes[4] = {order == image::PixelOrder::Bgra ? c.b : c.r, c.g,
                              order == image::PixelOrder::Bgra ? c.r : c.b, c.a};
    for (int i = 0; i < 4; ++i) p[i] = bytes[i];
}

// A bitmap of the given size with every pixel from `colour(x, y)`.
template <typename Colour>
void fill_bitmap(OwnedBitmap& bitmap, int width, int height, image::PixelOrder order, Colour colour) {
    // Frees any earlier buffer, so one bitmap can be refilled, as the colour bleed test does for
    // each case.
    std::free(bitmap.pixels);
    bitmap.pixels = static_cast<uint32_t*>(std::malloc(size_t(width) * height * 4));
    bitmap.width = bitmap.pixel_width = width;
    bitmap.height = bitmap.pixel_height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) set_pixel(bitmap, x, y, colour(x, y), order);
}

struct ReferenceImage {
    int width = 0, height = 0;
    std::vector<Rgba> pixels;
    bool ok = false;
};

// libpng's simplified decode as R, G, B, A, or the grey level alone when `grey`.
inline ReferenceImage reference_png(const std::vector<uint8_t>& bytes, bool grey) {
    ReferenceImage out;
    // libpng's simplified interface needs the structure zeroed and its version set before
    // begin_read.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return out;
    // The format must be chosen after begin_read and before PNG_IMAGE_SIZE, which sizes the buffer
    // from it.
    image.format = grey ? PNG_FORMAT_GRAY : PNG_FORMAT_RGBA;
    std::vector<uint8_t> buffer(PNG_IMAGE_SIZE(image));
    // A row stride of 0 lets libpng use the tight default, and a null background keeps alpha in
    // the output.
    if (!png_image_finish_read(&image, nullptr, buffer.data(), 0, nullptr)) return out;
    out.width = int(image.width);
    out.height = int(image.height);
    for (size_t i = 0; i < size_t(out.width) * out.height; ++i)
        out.pixels.push_back(grey ? Rgba{255, 255, 255, buffer[i]}
                                  : Rgba{buffer[4 * i], buffer[4 * i + 1], buffer[4 * i + 2], buffer[4 * i + 3]});
    out.ok = true;
    return out;
}

// Returns the worst single-channel difference: (10,20,30,255) against (12,20,25,250) gives 5, or
// still 5 without alpha.
inline int channel_distance(Rgba a, Rgba b, bool with_alpha = true) {
    int worst = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
    return with_alpha ? std::max(worst, std::abs(a.a - b.a)) : worst;
}

}  // namespace mirvo::test
