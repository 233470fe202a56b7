// PNG files through libpng's simplified API, and the golden comparison.
#include "golden_image.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace mirvo::test {

namespace stdfs = std::filesystem;

// Reads and writes PNG files as 32-bit pixels, and checks a rendered Image against a golden PNG in
// folders.golden. matches_golden checks exactly, and matches_within_tolerance allows a channel
// tolerance and forgives pixels whose colour appears next to them. On a mismatch, both write the
// actual picture, the expected picture and, for same-sized pictures, a difference picture into
// folders.output. On a pass, they delete those files. Setting MIRVO_UPDATE_GOLDEN to 1 makes
// matches_golden store the actual picture as the new golden instead of comparing.
Image read_png(const stdfs::path& file) {
    Image image;
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    // A missing or unreadable file gives an empty Image, which both matchers treat as having no
    // golden.
    if (!png_image_begin_read_from_file(&png, file.c_str())) return image;
    png.format = PNG_FORMAT_BGRA;  // the bytes of a little-endian 0xAARRGGBB word
    image.width = static_cast<int32_t>(png.width);
    image.height = static_cast<int32_t>(png.height);
    // Sized from the header, since finish_read fills width*height packed 4-byte pixels.
    image.pixels.resize(static_cast<size_t>(image.width) * image.height);
    // Row stride 0 means rows packed at width pixels. A failed decode returns an empty Image, not
    // a partial one.
    if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) return Image{};
    return image;
}

bool write_png(const stdfs::path& file, const Image& image) {
    std::error_code error;
    // A failure to create the folder is ignored here; the write below then fails and returns
    // false.
    if (file.has_parent_path()) stdfs::create_directories(file.parent_path(), error);
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_BGRA;
    // Again stride 0, so pixels must hold exactly width*height packed words.
    return png_image_write_to_file(&png, file.c_str(), 0, image.pixels.data(), 0, nullptr) != 0;
}

bool updating_goldens() {
    const char* value = std::getenv("MIRVO_UPDATE_GOLDEN");
    // Only exactly "1" turns updating on; any other value, such as "true", does not.
    return value != nullptr && std::strcmp(value, "1") == 0;
}

namespace {

int channel(uint32_t pixel, int index) {
    // Index 0 is the low byte, which is blue in this BGRA layout, and index 3 is alpha.
    return static_cast<int>((pixel >> (8 * index)) & 255);
}

// Differing pixels in red, brighter the larger the largest channel difference; the
// rest a dim grey copy of the expected picture, so the place is easy to find.
Image difference_image(const Image& expected, const Image& actual, int64_t& differing) {
    // Indexes actual by expected's size, so both pictures must have the same dimensions. Both
    // callers ensure this before calling.
    Image diff = expected;
    differing = 0;
    for (size_t i = 0; i < diff.pixels.size(); ++i) {
        const uint32_t e = expected.pixels[i], a = actual.pixels[i];
        int largest = 0;
        for (int c = 0; c < 4; ++c)
            largest = std::max(largest, std::abs(channel(e, c) - channel(a, c)));
        if (largest > 0) {
            ++differing;
            // A difference of 1 gives red 132, and any difference of 32 or more saturates at 255.
            const uint32_t red = 128 + static_cast<uint32_t>(std::min(127, largest * 4));
            diff.pixels[i] = 0xFF000000u | red << 16;
        } else {
            const uint32_t grey =
                static_cast<uint32_t>(channel(e, 0) + channel(e, 1) + channel(e, 2)) / 12;
            diff.pixels[i] = 0xFF000000u | grey << 16 | grey << 8 | grey;
        }
    }
    return diff;
}

}  // namespace

::testing::AssertionResult matches_golden(const Image& actual, const std::string& name,
                                          const GoldenFolders& folders) {
    // An empty picture fails at once, even in update mode, so no empty golden is ever written.
    if (actual.empty()) return ::testing::AssertionFailure() << name << ": no picture was taken";
    const stdfs::path golden = folders.golden / (name + ".png");
    if (updating_goldens()) {
        if (!write_png(golden, actual))
            return ::testing::AssertionFailure() << "cannot write " << golden;
        std::printf("golden image written: %s\n", golden.c_str());
        return ::testing::AssertionSuccess();
    }
    const stdfs::path& out = folders.output;
    const stdfs::path expected_file = out / (name + "-expected.png");
    const stdfs::path actual_file = out / (name + "-actual.png");
    const stdfs::path diff_file = out / (name + "-diff.png");
    const Image expected = read_png(golden);
    if (expected == actual) {
        // Only the pictures of the failures of the last run stay in the folder.
        std::error_code error;
        for (const stdfs::path& file : {expected_file, actual_file, diff_file})
            stdfs::remove(file, error);
        return ::testing::AssertionSuccess();
    }
    // Written before the missing-golden check, so that message can point at the picture.
    write_png(actual_file, actual);
    auto failure = ::testing::AssertionFailure();
    if (expected.empty()) {
        failure << name << ": no golden image " << golden
                << " (run with MIRVO_UPDATE_GOLDEN=1 to write it); the picture is " << actual_file;
        return failure;
    }
    write_png(expected_file, expected);
    failure << name << ": the " << actual.width << "x" << actual.height
            << " picture differs from the golden " << expected.width << "x" << expected.height;
    // The pixel count, first position and difference picture are only produced when the sizes
    // agree; otherwise only both sizes are reported.
    if (expected.width == actual.width && expected.height == actual.height) {
        int64_t differing = 0;
        write_png(diff_file, difference_image(expected, actual, differing));
        failure << " in " << differing << " pixels";
        for (size_t i = 0; i < actual.pixels.size(); ++i) {
            if (expected.pixels[i] == actual.pixels[i]) continue;
            char first[96];
            // The index splits into column i % width and row i / width; for example, index 1283 in
            // a 640-wide picture is 3,2.
            std::snprintf(first, sizeof first, " (first at %zu,%zu: expected %08X, got %08X)",
                          i % static_cast<size_t>(actual.width),
                          i / static_cast<size_t>(actual.width), expected.pixels[i],
                          actual.pixels[i]);
            failure << first;
            break;
        }
        failure << "\n  difference: " << diff_file;
    }
    failure << "\n  expected:   " << expected_file << "\n  actual:     " << actual_file;
    return failure;
}

}  // namespace mirvo::test

namespace mirvo::test {

namespace {

// Each of the four channels, alpha included, must differ by no more than the tolerance.
bool close(uint32_t a, uint32_t b, int tolerance) {
    for (int c = 0; c < 4; ++c)
        if (std::abs(static_cast<int>((a >> (8 * c)) & 255) - static_cast<int>((b >> (8 * c)) & 255)) >
            tolerance)
            return false;
    return true;
}

// Whether `colour` is within tolerance of a pixel of `image` next to (x, y).
bool near_by(const Image& image, int32_t x, int32_t y, uint32_t colour, int tolerance) {
    // The 3x3 block includes (x, y) itself, and neighbours outside the picture are skipped.
    for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx) {
            const int32_t nx = x + dx, ny = y + dy;
            if (nx >= 0 && ny >= 0 && nx < image.width && ny < image.height &&
                close(image.at(nx, ny), colour, tolerance))
                return true;
        }
    return false;
}

}  // namespace

Comparison compare_within_tolerance(const Image& expected, const Image& actual,
                                    const Tolerance& tolerance) {
    Comparison result;
    // With different sizes, it returns before same_size is set and compares no pixel.
    if (expected.width != actual.width || expected.height != actual.height) return result;
    result.same_size = true;
    for (int32_t y = 0; y < actual.height; ++y)
        for (int32_t x = 0; x < actual.width; ++x) {
            const uint32_t e = expected.at(x, y), a = actual.at(x, y);
            if (close(e, a, tolerance.channel)) continue;
            // A pixel counts as an edge when its colour from one picture appears next to it in the
            // other, checked both ways, as when an outline shifts by one pixel.
            if (near_by(expected, x, y, a, tolerance.channel) ||
                near_by(actual, x, y, e, tolerance.channel)) {
                ++result.edge_pixels;
            } else {
                ++result.wrong_pixels;
                // Only the first wrong pixel in row order is recorded.
                if (result.wrong_pixels == 1) {
                    result.first_x = x;
                    result.first_y = y;
                }
            }
        }
    const int64_t area = static_cast<int64_t>(actual.width) * actual.height;
    // Any wrong pixel fails. Edge pixels may cover at most edge_permille thousandths of the area;
    // for example, 5 per mille of 640x480 allows 1536.
    result.passed =
        result.wrong_pixels == 0 && result.edge_pixels * 1000 <= area * tolerance.edge_permille;
    return result;
}

::testing::AssertionResult matches_within_tolerance(const Image& actual, const std::string& name,
                                                    const GoldenFolders& folders,
                                                    const Tolerance& tolerance) {
    if (actual.empty()) return ::testing::AssertionFailure() << name << ": no picture was taken";
    const stdfs::path golden = folders.golden / (name + ".png");
    const Image expected = read_png(golden);
    // There is no update mode here; a missing reference simply fails.
    if (expected.empty())
        return ::testing::AssertionFailure() << name << ": no reference image " << golden;
    const Comparison c = compare_within_tolerance(expected, actual, tolerance);
    const stdfs::path& out = folders.output;
    const stdfs::path expected_file = out / (name + "-expected.png");
    const stdfs::path actual_file = out / (name + "-actual.png");
    const stdfs::path diff_file = out / (name + "-diff.png");
    std::error_code error;
    if (c.passed) {
        for (const stdfs::path& file : {expected_file, actual_file, diff_file})
            stdfs::remove(file, error);
        return ::testing::AssertionSuccess();
    }
    stdfs::create_directories(out, error);
    write_png(actual_file, actual);
    write_png(expected_file, expected);
    auto failure = ::testing::AssertionFailure();
    if (!c.same_size)
        return failure << name << ": " << actual.width << "x" << actual.height
                       << " picture, the reference is " << expected.width << "x"
                       << expected.height << "\n  actual: " << actual_file;
    int64_t differing = 0;
    // The difference picture uses exact comparison, so edge pixels the tolerance forgave still
    // show in red.
    write_png(diff_file, difference_image(expected, actual, differing));
    failure << name << ": " << c.wrong_pixels << " pixels off by more than " << tolerance.channel
            << " a channel with no such colour next to them, " << c.edge_pixels
            << " edge pixels (at most " << tolerance.edge_permille << " per mille allowed)";
    if (c.wrong_pixels > 0)
        failure << "; first wrong at " << c.first_x << "," << c.first_y << ": expected "
                << std::hex << expected.at(c.first_x, c.first_y) << ", got "
                << actual.at(c.first_x, c.first_y) << std::dec;
    failure << "\n  difference: " << diff_file << "\n  expected:   " << expected_file
            << "\n  actual:     " << actual_file;
    return failure;
}

}  // namespace mirvo::test
