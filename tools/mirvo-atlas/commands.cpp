// sequence, info and sheet, over the core's sequence, packing and file code.
#include "commands.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "disk_files.h"
#include "image/bitmap_sequence.h"
#include "image/bms_format.h"
#include "image/pixel_buffer.h"
#include "image/png_codec.h"
#include "image/sequence_frames.h"
#include "mirvo/levels.h"
#include "runtime/log.h"

namespace mirvo::atlas_tool {

namespace {

// The core's warnings and errors are the tool's; its progress lines are not shown.
void echo(int32_t level, const char* text) {
    // Only warnings and errors reach the user. Lower levels, the core's progress lines, are
    // dropped.
    if (level < MV_LEVEL_WARNING) return;
    std::string line = text;
    while (!line.empty() && line.back() == '\n') line.pop_back();
    std::fprintf(stderr, "mirvo-atlas: %s\n", line.c_str());
}

// A sequence record that frees what it owns.
struct Sequence {
    // The frames and atlas belong to this bitmap, and the destructor releases them with
    // free_sequence.
    Bitmap bitmap{};
    explicit Sequence(const char* name) {
        // The echo is installed before any core call, so the core's warnings during reading or
        // building are shown.
        runtime::set_message_echo(echo);
        bitmap.name = image::copy_name(name);
    }
    ~Sequence() {
        image::free_sequence(&bitmap);
        std::free(bitmap.name);
    }
    // Copying is deleted so that the frames and the name are freed exactly once.
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
};

bool read_sequence(Sequence& sequence, const char* path) {
    DiskFiles files;
    // Opening the file first yields a plain "cannot open" message. After that, the core reader
    // reports its own errors through echo.
    if (!files.opens(path)) {
        std::fprintf(stderr, "mirvo-atlas: cannot open '%s'\n", path);
        return false;
    }
    return image::read_bitmap_sequence(&sequence.bitmap, path, files);
}

struct PixelRect {
    int32_t x, y, width, height;
    bool operator==(const PixelRect&) const = default;
};

// A frame's texture rectangle in atlas pixels.
PixelRect rect_in_atlas(const Bitmap& frame, const Bitmap& atlas) {
    const auto at = [](float u, int32_t size) { return int32_t(std::lround(double(u) * size)); };
    const int32_t left = at(frame.hw.u_left, atlas.width), top = at(frame.hw.v_top, atlas.height);
    return {left, top, at(frame.hw.u_right, atlas.width) - left, at(frame.hw.v_bottom, atlas.height) - top};
}

// The first earlier frame with the same rectangle, or -1.
int32_t shared_with(const Bitmap& sequence, int32_t index) {
    const PixelRect rect = rect_in_atlas(sequence.frames[index], *sequence.atlas);
    for (int32_t j = 0; j < index; ++j)
        if (rect_in_atlas(sequence.frames[j], *sequence.atlas) == rect) return j;
    return -1;
}

}  // namespace

// Checks the pattern, loads the numbered frames, requires all of them to be images, and lets
// optimise_sequence mark duplicates. It then saves the sequence and reads it back. Returns 2 for a
// bad pattern and 1 for any other failure.
int build_sequence(const char* pattern, const char* out) {
    const char* star = std::strchr(pattern, '*');
    // Rejects a pattern with no '*' as well as one with a second '*' after the first.
    if (star == nullptr || std::strchr(star + 1, '*') != nullptr) {
        std::fprintf(stderr, "mirvo-atlas: the pattern '%s' needs exactly one '*' (for four digits)\n", pattern);
        return 2;
    }
    Sequence sequence(pattern);
    Bitmap& bitmap = sequence.bitmap;
    DiskFiles files;
    if (!image::load_numbered_frames(&bitmap, pattern, files) || bitmap.frame_count == 0) return 1;
    for (int32_t i = 0; i < bitmap.frame_count; ++i) {
        // A frame without pixels at index i means only the first i files loaded as images, which
        // is the count the message gives.
        if (bitmap.frames[i].pixels != nullptr) continue;
        std::fprintf(stderr, "mirvo-atlas: only %d of the %d numbered files of '%s' are images\n", i,
                     bitmap.frame_count, pattern);
        return 1;
    }
    image::optimise_sequence(&bitmap);
    int32_t shared = 0;
    // Duplicates are counted from the same_as links that optimise_sequence set, before saving.
    for (int32_t i = 0; i < bitmap.frame_count; ++i) shared += bitmap.frames[i].same_as != nullptr;
    if (!image::MVI_SaveBitmapSequence(&bitmap, out)) return 1;
    // Read back as the core will read it.
    Sequence check(out);
    if (!read_sequence(check, out) || check.bitmap.frame_count != bitmap.frame_count) {
        std::fprintf(stderr, "mirvo-atlas: '%s' does not read back\n", out);
        return 1;
    }
    std::printf("%s: %d frames (%d shared), atlas %dx%d\n", out, bitmap.frame_count, shared,
                check.bitmap.atlas->width, check.bitmap.atlas->height);
    return 0;
}

int show_info(const char* path) {
    Sequence sequence(path);
    if (!read_sequence(sequence, path)) return 1;
    const Bitmap& bitmap = sequence.bitmap;
    const Bitmap& atlas = *bitmap.atlas;
    int32_t shared = 0;
    // The shared count comes from comparing rectangles, the same way the table below decides
    // "shares frame".
    for (int32_t i = 0; i < bitmap.frame_count; ++i) shared += shared_with(bitmap, i) >= 0;
    std::printf("%s: %d frames, %d shared, atlas %dx%d\n", path, bitmap.frame_count, shared, atlas.width,
                atlas.height);
    std::printf("frame  number  size       rate  place in atlas\n");
    for (int32_t i = 0; i < bitmap.frame_count; ++i) {
        const Bitmap& frame = bitmap.frames[i];
        const PixelRect rect = rect_in_atlas(frame, atlas);
        char size[32];
        std::snprintf(size, sizeof size, "%dx%d", frame.width, frame.height);
        // %.4u writes the frame number with at least four digits, so 7 prints as 0007.
        std::printf("%5d  %.4u    %-9s  %4.1f  ", i, frame.current_frame, size, double(frame.frame_rate));
        const int32_t same = shared_with(bitmap, i);
        if (same >= 0)
            std::printf("shares frame %d\n", same);
        else
            std::printf("%d,%d %dx%d\n", rect.x, rect.y, rect.width, rect.height);
    }
    return 0;
}

int write_sheet(const char* path, const char* out, int32_t scale) {
    Sequence sequence(path);
    if (!read_sequence(sequence, path)) return 1;
    const Bitmap& atlas = *sequence.bitmap.atlas;
    // The sheet is capped as a decoded picture is: a large atlas at a large scale
    // would need gigabytes.
    const uint64_t sheet_pixels = uint64_t(atlas.width) * uint64_t(atlas.height) * uint64_t(scale) * uint64_t(scale);
    if (sheet_pixels > image::decode_pixel_limit()) {
        std::fprintf(stderr,
                     "mirvo-atlas: a sheet of the %dx%d atlas at scale %d would have %llu pixels, more than %llu; "
                     "use a smaller scale\n",
                     atlas.width, atlas.height, scale, static_cast<unsigned long long>(sheet_pixels),
                     static_cast<unsigned long long>(image::decode_pixel_limit()));
        return 1;
    }
    Bitmap sheet{};
    sheet.width = sheet.pixel_width = atlas.width;
    sheet.height = sheet.pixel_height = atlas.height;
    // Boxes are drawn on a copy, so the sequence's atlas pixels are left as read.
    std::vector<uint32_t> pixels(atlas.pixels, atlas.pixels + size_t(atlas.width) * size_t(atlas.height));
    sheet.pixels = pixels.data();
    // Boxes one pixel outside each frame, in the gap the packer leaves, so that no
    // frame pixel is covered. Magenta in R, G, B, A.
    const uint8_t magenta[4] = {255, 0, 255, 255};
    uint32_t box;
    // Copying the bytes fixes their order in memory as R, G, B, A on any byte order, which matches
    // the Rgba order given to encode_png.
    std::memcpy(&box, magenta, 4);
    // Pixels outside the sheet are skipped, so a box around a frame at the atlas edge loses only
    // that side.
    auto plot = [&](int32_t x, int32_t y) {
        if (x >= 0 && y >= 0 && x < sheet.width && y < sheet.height) pixels[size_t(y) * size_t(sheet.width) + x] = box;
    };
    for (int32_t i = 0; i < sequence.bitmap.frame_count; ++i) {
        const PixelRect r = rect_in_atlas(sequence.bitmap.frames[i], atlas);
        // The loop runs from one pixel before the rectangle to one pixel after it. Example: x = 10
        // and width = 4 draw columns 9 to 14, with the sides at 9 and 14.
        for (int32_t x = r.x - 1; x <= r.x + r.width; ++x) {
            plot(x, r.y - 1);
            plot(x, r.y + r.height);
        }
        for (int32_t y = r.y - 1; y <= r.y + r.height; ++y) {
            plot(r.x - 1, y);
            plot(r.x + r.width, y);
        }
    }
    if (scale > 1) {
        // Each pixel as a scale x scale block, for eyes rather than renderers.
        std::vector<uint32_t> large(pixels.size() * size_t(scale) * size_t(scale));
        const int32_t large_width = sheet.width * scale;
        // Nearest neighbour: with scale 2, the large pixel (5,3) takes the colour of pixel (2,1).
        for (int32_t y = 0; y < sheet.height * scale; ++y)
            for (int32_t x = 0; x < large_width; ++x)
                large[size_t(y) * large_width + x] = pixels[size_t(y / scale) * sheet.width + x / scale];
        pixels.swap(large);
        // After the swap, pixels holds the enlarged image, so the sheet is pointed at its data
        // again.
        sheet.pixels = pixels.data();
        sheet.width = sheet.pixel_width = large_width;
        // The old height is read before it is overwritten, so the new height is the old height
        // times scale.
        sheet.height = sheet.pixel_height = sheet.height * scale;
    }
    std::FILE* file = std::fopen(out, "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "mirvo-atlas: cannot write '%s'\n", out);
        return 1;
    }
    const bool written = image::encode_png(&sheet, file, image::PixelOrder::Rgba);
    // fclose is checked as well, because buffered bytes can fail to reach the disk. A partial file
    // is removed.
    if (std::fclose(file) != 0 || !written) {
        std::remove(out);
        std::fprintf(stderr, "mirvo-atlas: cannot write '%s'\n", out);
        return 1;
    }
    std::printf("%s: %dx%d, %d frames boxed\n", out, sheet.width, sheet.height, sequence.bitmap.frame_count);
    return 0;
}

}  // namespace mirvo::atlas_tool
