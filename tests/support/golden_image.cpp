// PNG files through libpng's simplified API, and the golden comparison.
#include "golden_image.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace mirvo::test {

namespace stdfs = std::filesystem;

Image read_png(const stdfs::path& file) {
    Image image;
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, file.c_str())) return image;
    png.format = PNG_FORMAT_BGRA;  // the bytes of a little-endian 0xAARRGGBB word
    image.width = static_cast<int32_t>(png.width);
    image.height = static_cast<int32_t>(png.height);
    image.pixels.resize(static_cast<size_t>(image.width) * image.height);
    if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) return Image{};
    return image;
}

bool write_png(const stdfs::path& file, const Image& image) {
    std::error_code error;
    if (file.has_parent_path()) stdfs::create_directories(file.parent_path(), error);
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_BGRA;
    return png_image_write_to_file(&png, file.c_str(), 0, image.pixels.data(), 0, nullptr) != 0;
}

bool updating_goldens() {
    const char* value = std::getenv("MIRVO_UPDATE_GOLDEN");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

namespace {

int channel(uint32_t pixel, int index) {
    return static_cast<int>((pixel >> (8 * index)) & 255);
}

// Differing pixels in red, brighter the larger the largest channel difference; the
// rest a dim grey copy of the expected picture, so the place is easy to find.
Image difference_image(const Image& expected, const Image& actual, int64_t& differing) {
    Image diff = expected;
    differing = 0;
    for (size_t i = 0; i < diff.pixels.size(); ++i) {
        const uint32_t e = expected.pixels[i], a = actual.pixels[i];
        int largest = 0;
        for (int c = 0; c < 4; ++c)
            largest = std::max(largest, std::abs(channel(e, c) - channel(a, c)));
        if (largest > 0) {
            ++differing;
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
    if (expected.width == actual.width && expected.height == actual.height) {
        int64_t differing = 0;
        write_png(diff_file, difference_image(expected, actual, differing));
        failure << " in " << differing << " pixels";
        for (size_t i = 0; i < actual.pixels.size(); ++i) {
            if (expected.pixels[i] == actual.pixels[i]) continue;
            char first[96];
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
