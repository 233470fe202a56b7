// Images for golden-image tests: PNG reading and writing, and the comparison with a
// folder of golden images that leaves expected, actual and difference images in an
// output folder when a picture changed.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace mirvo::test {

// Pixels as 0xAARRGGBB words, rows from the top.
struct Image {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;

    uint32_t at(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    bool empty() const { return pixels.empty(); }
    bool operator==(const Image&) const = default;
};

// An empty image when the file is missing or not a PNG.
Image read_png(const std::filesystem::path& file);
bool write_png(const std::filesystem::path& file, const Image& image);

// True when MIRVO_UPDATE_GOLDEN=1 asks the tests to write their pictures as the new
// golden images instead of comparing.
bool updating_goldens();

// Where a suite keeps its golden images, and where a failed comparison leaves its
// pictures (a build folder).
struct GoldenFolders {
    std::filesystem::path golden;
    std::filesystem::path output;
};

// Compares with <golden>/<name>.png, pixel for pixel. On a difference the expected,
// actual and difference images are written to the output folder as
// <name>-expected.png, <name>-actual.png and <name>-diff.png, and named in the
// failure. With MIRVO_UPDATE_GOLDEN=1 the picture becomes the golden image.
::testing::AssertionResult matches_golden(const Image& actual, const std::string& name,
                                          const GoldenFolders& folders);

// Pictures of another renderer drawing the same scene. A pixel passes when each
// channel is within `channel` of the reference (the two round their blending and
// filtering differently), or when its colour is that of a neighbour of the same
// place in the other picture (an edge through pixel centres covered one pixel over);
// at most `edge_permille` of the pixels may pass that second way.
struct Tolerance {
    int channel = 3;
    int64_t edge_permille = 10;
};

struct Comparison {
    bool same_size = false;
    bool passed = false;
    int64_t wrong_pixels = 0;  // neither close nor an edge
    int64_t edge_pixels = 0;
    int32_t first_x = 0, first_y = 0;  // the first wrong pixel
};

Comparison compare_within_tolerance(const Image& expected, const Image& actual,
                                    const Tolerance& tolerance);

// Compares with <golden>/<name>.png within `tolerance`, writing expected, actual and
// difference images to the output folder when it fails (never a golden image).
::testing::AssertionResult matches_within_tolerance(const Image& actual, const std::string& name,
                                                    const GoldenFolders& folders,
                                                    const Tolerance& tolerance = {});

}  // namespace mirvo::test
