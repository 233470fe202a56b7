// TGA reading and writing. The header is 18 bytes, little-endian; an identification
// field of header[0] bytes follows it, then the pixels (B, G, R[, A] each). Only
// colour-map type 0 with image type 2 (plain) or 10 (run-length encoded) and 24 or
// 32 bits a pixel are read. Nothing is read past the file's end: a file that ends
// before its pixels are complete fails.
#include "image/tga_codec.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "image/bitmap_flags.h"
#include "runtime/log.h"

namespace mirvo::image {

namespace {

constexpr size_t kHeaderSize = 18;
// Descriptor bit that is set when rows are stored top row first; when it is clear, the bottom row
// comes first.
constexpr uint8_t kTopFirst = 0x20;
// Descriptor bit that is set when each row is stored right to left.
constexpr uint8_t kRightToLeft = 0x10;

// Little-endian: the bytes 0x40, 0x01 give 0x0140 = 320.
uint16_t read_u16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }

uint32_t to_pixel(const uint8_t* stored, int bytes, PixelOrder order) {
    const uint32_t blue = stored[0], green = stored[1], red = stored[2];
    const uint32_t alpha = bytes == 4 ? stored[3] : 255;
    const uint32_t first = order == PixelOrder::Bgra ? blue : red;
    const uint32_t third = order == PixelOrder::Bgra ? red : blue;
    // Stored B=10, G=20, R=30 at 24 bits with Rgba give 30 | 20<<8 | 10<<16 | 255<<24. On a
    // little-endian host these lie in memory as 30, 20, 10, 255.
    return first | (green << 8) | (third << 16) | (alpha << 24);  // bytes in memory order
}

// Decodes the run-length packets; false when the data ends before the image does.
bool decode_runs(uint32_t* pixels, int width, int height, bool top_first, const uint8_t* data,
                 size_t size, int bytes, PixelOrder order) {
    const size_t total = size_t(width) * size_t(height);
    size_t at = 0;
    const bool bgra = order == PixelOrder::Bgra;
    for (int r = 0; r < height; ++r) {
        // Row r of the stream lands at memory row r when stored top first, else at height-1-r, so
        // memory always holds the top row first.
        const size_t row_start = size_t(top_first ? r : height - 1 - r) * size_t(width);
        size_t produced = 0;
        while (produced < size_t(width)) {
            if (at >= size) return false;
            const uint8_t head = data[at++];
            // Bit 7 marks one stored pixel repeated, and the low seven bits hold the count less
            // one. For example, 0x83 gives four copies and 0x03 gives four literal pixels.
            const int count = (head & 0x7F) + 1;
            const bool repeat = (head & 0x80) != 0;
            // Both checks run before any pixel of the packet is read, so a packet cut short by the
            // file's end fails the decode.
            if (repeat && size - at < size_t(bytes)) return false;
            if (!repeat && size - at < size_t(bytes) * size_t(count)) return false;
            const uint32_t repeated = repeat ? to_pixel(data + at, bytes, order) : 0;
            for (int i = 0; i < count; ++i) {
                const size_t position = row_start + produced;
                // The message number is 1 for a repeated packet and 2 for a literal one, plus 2 in
                // BGRA order. The pixels not reached stay zeroed.
                if (position >= total) {
                    const int number = (repeat ? 1 : 2) + (bgra ? 2 : 0);
                    runtime::Log(MV_LEVEL_ERROR, "TGA buffer overrun #%d: (%d)\n", number, count - i - 1);
                    return true;
                }
                pixels[position] = repeat ? repeated : to_pixel(data + at + size_t(i) * bytes, bytes, order);
                ++produced;
            }
            // A repeated packet consumes one stored pixel; a literal packet consumes count of
            // them.
            at += repeat ? size_t(bytes) : size_t(bytes) * size_t(count);
        }
    }
    return true;
}

bool header_accepted(const uint8_t* header) {
    // Bytes 1, 2 and 16 are the colour-map type, the image type and the bits per pixel.
    return header[1] == 0 && (header[2] == 2 || header[2] == 10) && (header[16] == 24 || header[16] == 32);
}

}  // namespace

bool read_tga_dimensions(Bitmap* bitmap, const uint8_t* data, size_t size) {
    bitmap->width = bitmap->height = 0;
    bitmap->pixels = nullptr;
    if (size < kHeaderSize) return false;
    // Only the size is read; the type and depth are not checked here.
    bitmap->width = read_u16(data + 12);
    bitmap->height = read_u16(data + 14);
    set_bitmap_flags(bitmap, MV_BITMAP_HAS_ALPHA | MV_BITMAP_RELOADABLE);
    return true;
}

bool decode_tga(Bitmap* bitmap, const uint8_t* data, size_t size, PixelOrder order) {
    bitmap->width = bitmap->height = 0;
    bitmap->pixels = nullptr;
    if (size < kHeaderSize || !header_accepted(data)) return false;
    const int width = read_u16(data + 12);
    const int height = read_u16(data + 14);
    const int bytes = data[16] / 8;
    const uint8_t descriptor = data[17];
    // Byte 0 is the length of the identification field that precedes the pixels.
    const size_t start = kHeaderSize + data[0];
    if (start > size) return false;
    const uint8_t* stored = data + start;
    const size_t stored_size = size - start;
    const size_t total = size_t(width) * size_t(height);
    // Compared by division, so width x height x bytes is never formed. For example, a 2 x 2
    // picture at 24 bits needs 12 stored bytes.
    if (data[2] == 2 && stored_size / size_t(bytes) < total) return false;

    set_bitmap_flags(bitmap, MV_BITMAP_HAS_ALPHA | MV_BITMAP_RELOADABLE);
    if (!decoded_size_allowed(bitmap, width, height, size)) return false;
    // A zero width or height yields null here, so such a file fails.
    uint32_t* pixels = allocate_decoded_pixels(width, height);
    if (pixels == nullptr) return false;
    // Runs may stop before the image is full: what they leave is transparent black,
    // never what the memory held before.
    if (data[2] == 10) std::memset(pixels, 0, total * 4);

    const bool top_first = (descriptor & kTopFirst) != 0;
    if (data[2] == 2) {
        for (int r = 0; r < height; ++r) {
            uint32_t* row = pixels + size_t(top_first ? r : height - 1 - r) * size_t(width);
            const uint8_t* in = stored + size_t(r) * size_t(width) * size_t(bytes);
            for (int x = 0; x < width; ++x) row[x] = to_pixel(in + size_t(x) * bytes, bytes, order);
        }
    } else if (!decode_runs(pixels, width, height, top_first, stored, stored_size, bytes, order)) {
        std::free(pixels);
        return false;
    }
    // Applied after either decode, mirroring each row in place; the middle pixel of an odd width
    // stays where it is.
    if (descriptor & kRightToLeft) {
        for (int y = 0; y < height; ++y) {
            uint32_t* row = pixels + size_t(y) * size_t(width);
            for (int x = 0; x < width / 2; ++x) std::swap(row[x], row[width - 1 - x]);
        }
    }
    bitmap->pixels = pixels;
    set_decoded_size(bitmap, width, height);
    return true;
}

bool encode_tga(const Bitmap* bitmap, const char* host_path, PixelOrder order) {
    FILE* file = std::fopen(host_path, "wb");
    if (file == nullptr) return false;
    const int width = bitmap->width, height = bitmap->height;
    uint8_t header[kHeaderSize] = {};
    header[2] = 2;
    header[12] = static_cast<uint8_t>(width);
    header[13] = static_cast<uint8_t>(width >> 8);
    header[14] = static_cast<uint8_t>(height);
    header[15] = static_cast<uint8_t>(height >> 8);
    header[16] = 32;
    // Eight alpha bits with the top-first bit clear, so rows are written bottom row first; this is
    // why the loop below starts at height-1.
    header[17] = 8;
    bool written = std::fwrite(header, 1, kHeaderSize, file) == kHeaderSize;

    const auto* pixels = reinterpret_cast<const uint8_t*>(bitmap->pixels);
    // Puts blue first in each written pixel whatever the bitmap's order: Bgra already has blue at
    // byte 0, while Rgba has it at byte 2.
    const int blue = order == PixelOrder::Bgra ? 0 : 2;
    uint8_t* row = static_cast<uint8_t*>(std::malloc(size_t(width) * 4));
    // A failed row allocation skips every row write, but the file is still closed.
    written = written && row != nullptr;
    for (int y = height - 1; written && y >= 0; --y) {
        const uint8_t* in = pixels + size_t(y) * size_t(width) * 4;
        for (int x = 0; x < width; ++x) {
            row[4 * x] = in[4 * x + blue];
            row[4 * x + 1] = in[4 * x + 1];
            row[4 * x + 2] = in[4 * x + 2 - blue];
            row[4 * x + 3] = in[4 * x + 3];
        }
        written = std::fwrite(row, 1, size_t(width) * 4, file) == size_t(width) * 4;
    }
    std::free(row);
    // Success needs the header, every row and the close all to succeed; the file is closed even
    // after a failed write.
    return std::fclose(file) == 0 && written;
}

}  // namespace mirvo::image
