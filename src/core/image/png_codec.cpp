// PNG through libpng. Every colour type is turned by libpng's own transforms into
// four bytes a pixel in the renderer's order, written straight into the bitmap's
// rows: RGB gets a filler alpha, grey with alpha is spread to three channels, the
// order is swapped by libpng while it unpacks. Only grey without alpha (white with
// the grey level as alpha) is converted by hand, a row at a time.
#include "image/png_codec.h"

#include <png.h>

#include <cstdlib>
#include <cstring>

#include "image/bitmap_flags.h"
#include "runtime/log.h"

namespace mirvo::image {

using runtime::Log;
using runtime::Popup;

namespace {

struct MemoryReader {
    const uint8_t* data;
    size_t size;
    size_t position;
};

void read_from_memory(png_structp png, png_bytep out, png_size_t length) {
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (length > reader->size - reader->position) png_error(png, "Read past the end of the image");
    std::memcpy(out, reader->data + reader->position, length);
    reader->position += length;
}

// What the decoder owns while libpng may jump back; freed on both exits.
struct PngDecode {
    png_structp png = nullptr;
    png_infop info = nullptr;
    uint32_t* pixels = nullptr;
    png_bytep* rows = nullptr;
    png_bytep grey = nullptr;
    size_t size = 0;  // of the file, for the decoded-size rule

    ~PngDecode() {
        png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
        std::free(pixels);
        std::free(rows);
        std::free(grey);
    }
};

// Only the size, the pixels, tRNS and gAMA matter here: every other ancillary chunk
// is skipped unread, so a chunk announcing gigabytes of text costs nothing.
void ignore_other_chunks(png_structp png) {
    static const png_byte kIgnored[] = "bKGD\0cHRM\0eXIf\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0sBIT\0"
                                       "sCAL\0sPLT\0sRGB\0sTER\0tEXt\0tIME\0zTXt\0";
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kIgnored, (sizeof kIgnored - 1) / 5);
    png_set_chunk_malloc_max(png, 1 << 20);
}

bool has_signature(const uint8_t* data, size_t size) {
    return size >= 4 && png_sig_cmp(data, 0, 4) == 0;
}

// Grey levels to white pixels whose alpha is the grey level.
void grey_to_white_alpha(const png_byte* grey, uint8_t* out, png_uint_32 count) {
    for (png_uint_32 i = 0; i < count; ++i) {
        out[4 * i] = out[4 * i + 1] = out[4 * i + 2] = 255;
        out[4 * i + 3] = grey[i];
    }
}

bool read_pixels(PngDecode& d, Bitmap* bitmap, PixelOrder order) {
    png_structp png = d.png;
    png_infop info = d.info;
    png_uint_32 width = 0, height = 0;
    int bit_depth = 0, color_type = 0, interlace = 0;

    png_read_info(png, info);
    // Only known once the header is read: asked before, libpng answers one pass.
    const int passes = png_set_interlace_handling(png);
    png_get_IHDR(png, info, &width, &height, &bit_depth, &color_type, &interlace, nullptr, nullptr);

    if (!decoded_size_allowed(bitmap, width, height, d.size)) return false;
    d.pixels = allocate_decoded_pixels(width, height);
    if (d.pixels == nullptr) return false;

    double file_gamma = 0.45455;
    if (!png_get_gAMA(png, info, &file_gamma)) file_gamma = 0.45455;
    png_set_gamma(png, 2.2, file_gamma);

    const bool has_trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    png_set_expand(png);
    png_set_strip_16(png);
    if (color_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    png_set_expand_gray_1_2_4_to_8(png);
    if (order == PixelOrder::Bgra && (color_type & PNG_COLOR_MASK_COLOR)) png_set_bgr(png);
    if (has_trns) png_set_tRNS_to_alpha(png);

    const bool colour = (color_type & PNG_COLOR_MASK_COLOR) != 0;
    const bool alpha = (color_type & PNG_COLOR_MASK_ALPHA) != 0 || has_trns;
    if (colour && !alpha) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    if (!colour && alpha) png_set_gray_to_rgb(png);
    png_read_update_info(png, info);

    const png_size_t row_bytes = png_get_rowbytes(png, info);
    const int channels = static_cast<int>(row_bytes / width);
    auto* out = reinterpret_cast<uint8_t*>(d.pixels);
    const size_t stride = size_t{width} * 4;

    if (channels == 4 && row_bytes == stride) {
        if (passes == 1) {
            for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, out + y * stride, nullptr);
        } else {
            d.rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
            if (d.rows == nullptr) png_error(png, "Out of memory");
            for (png_uint_32 y = 0; y < height; ++y) d.rows[y] = out + y * stride;
            png_read_image(png, d.rows);
        }
    } else if (channels == 1 && row_bytes == width) {
        // One row of grey at a time, or the whole image when passes revisit rows.
        const png_uint_32 grey_rows = passes == 1 ? 1 : height;
        d.grey = static_cast<png_bytep>(std::malloc(size_t{width} * grey_rows));
        if (d.grey == nullptr) png_error(png, "Out of memory");
        if (passes == 1) {
            for (png_uint_32 y = 0; y < height; ++y) {
                png_read_row(png, d.grey, nullptr);
                grey_to_white_alpha(d.grey, out + y * stride, width);
            }
        } else {
            d.rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
            if (d.rows == nullptr) png_error(png, "Out of memory");
            for (png_uint_32 y = 0; y < height; ++y) d.rows[y] = d.grey + size_t{y} * width;
            png_read_image(png, d.rows);
            for (png_uint_32 y = 0; y < height; ++y)
                grey_to_white_alpha(d.rows[y], out + y * stride, width);
        }
    } else {
        // No transform above leaves another layout; the buffer is cleared rather than
        // handed over with what memory held.
        Popup(MV_LEVEL_WARNING, "Unsupported png '%s' with %d channels.\n", bitmap_label(bitmap),
              channels);
        std::memset(out, 0, stride * height);
    }

    if (alpha || !colour)
        set_bitmap_flags(bitmap, MV_BITMAP_HAS_ALPHA);
    else
        clear_bitmap_flags(bitmap, MV_BITMAP_HAS_ALPHA);
    bitmap->pixels = d.pixels;
    d.pixels = nullptr;
    set_decoded_size(bitmap, static_cast<int32_t>(width), static_cast<int32_t>(height));
    return true;
}

}  // namespace

bool read_png_dimensions(Bitmap* bitmap, const uint8_t* data, size_t size) {
    bitmap->width = bitmap->height = 0;
    bitmap->pixels = nullptr;
    clear_bitmap_flags(bitmap, MV_BITMAP_HAS_ALPHA);
    set_bitmap_flags(bitmap, MV_BITMAP_RELOADABLE);
    if (!has_signature(data, size)) return false;

    PngDecode d;
    d.png = png_create_read_struct(png_get_libpng_ver(nullptr), nullptr, nullptr, nullptr);
    if (d.png == nullptr) return false;
    d.info = png_create_info_struct(d.png);
    if (d.info == nullptr) return false;
    MemoryReader reader{data, size, 0};
    png_set_read_fn(d.png, &reader, read_from_memory);
    ignore_other_chunks(d.png);
    if (setjmp(png_jmpbuf(d.png))) return false;
    png_read_info(d.png, d.info);
    bitmap->width = static_cast<int32_t>(png_get_image_width(d.png, d.info));
    bitmap->height = static_cast<int32_t>(png_get_image_height(d.png, d.info));
    return true;
}

bool decode_png(Bitmap* bitmap, const uint8_t* data, size_t size, PixelOrder order) {
    clear_bitmap_flags(bitmap, MV_BITMAP_HAS_ALPHA);
    set_bitmap_flags(bitmap, MV_BITMAP_RELOADABLE);
    bitmap->width = bitmap->height = 0;
    bitmap->pixels = nullptr;
    if (!has_signature(data, size)) {
        Log(MV_LEVEL_WARNING, "PNG ERROR: Image '%s' not proper png.", bitmap_label(bitmap));
        return false;
    }

    PngDecode d;
    d.png = png_create_read_struct(png_get_libpng_ver(nullptr), nullptr, nullptr, nullptr);
    if (d.png != nullptr) d.info = png_create_info_struct(d.png);
    d.size = size;
    MemoryReader reader{data, size, 0};
    volatile bool decoded = false;  // read after a jump back
    if (d.info != nullptr) {
        png_set_read_fn(d.png, &reader, read_from_memory);
        ignore_other_chunks(d.png);
        if (setjmp(png_jmpbuf(d.png)) == 0) decoded = read_pixels(d, bitmap, order);
    }
    if (!decoded) {
        bitmap->pixels = nullptr;
        bitmap->width = bitmap->height = 0;
        Log(MV_LEVEL_WARNING, "PNG ERROR: Image '%s' load failed.", bitmap_label(bitmap));
    }
    return decoded;
}

bool encode_png(const Bitmap* bitmap, FILE* file, PixelOrder order) {
    const png_uint_32 width = static_cast<png_uint_32>(bitmap->width);
    const png_uint_32 height = static_cast<png_uint_32>(bitmap->height);
    png_structp png = png_create_write_struct(png_get_libpng_ver(nullptr), nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    png_bytep* volatile rows = nullptr;
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
        std::free(rows);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color_8 significant{};
    significant.red = significant.green = significant.blue = significant.alpha = 8;
    png_set_sBIT(png, info, &significant);
    png_write_info(png, info);
    if (order == PixelOrder::Bgra) png_set_bgr(png);
    if (height > 0x3FFFFFFF) png_error(png, "Image is too tall to process in memory");
    rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
    if (rows == nullptr) png_error(png, "Out of memory");
    auto* pixels = reinterpret_cast<png_bytep>(bitmap->pixels);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = pixels + size_t{y} * width * 4;
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::free(rows);
    return true;
}

}  // namespace mirvo::image
