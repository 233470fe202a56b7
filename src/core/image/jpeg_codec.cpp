// JPEG through libjpeg-turbo with its memory source. The decoder asks the library
// for four-byte pixels in the renderer's order (JCS_EXT_RGBA / JCS_EXT_BGRA, alpha
// 255) and lets it write the bitmap's rows directly, so no pass swaps channels
// afterwards. Grey images come out the same way; CMYK and YCCK ones (inverted, as
// Adobe writes them) are converted a row at a time. An error inside the library
// jumps back here, in the encoder too, so a bad file or a full disk never ends the
// process.
#include "image/jpeg_codec.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

#include "image/bitmap_flags.h"
#include "runtime/log.h"

namespace mirvo::image {

using runtime::Log;
using runtime::Popup;

namespace {

struct JumpingError {
    jpeg_error_mgr manager;
    std::jmp_buf back;
};

void jump_back(j_common_ptr info) {
    char discarded[JMSG_LENGTH_MAX];
    info->err->format_message(info, discarded);
    std::longjmp(reinterpret_cast<JumpingError*>(info->err)->back, 1);
}

void discard_message(j_common_ptr) {}

void use_jumping_errors(JumpingError& error) {
    jpeg_std_error(&error.manager);
    error.manager.error_exit = jump_back;
    error.manager.output_message = discard_message;
}

// What the decoder owns while libjpeg may jump back; freed on both exits.
struct JpegDecode {
    JumpingError error;
    jpeg_decompress_struct info;
    bool created = false;
    uint32_t* pixels = nullptr;
    uint8_t* cmyk_row = nullptr;
    const Bitmap* bitmap = nullptr;  // named in messages
    size_t size = 0;                 // of the file, for the decoded-size rule
    bool refused = false;            // by the decoded-size rule, which said why

    ~JpegDecode() {
        if (created) jpeg_destroy_decompress(&info);
        std::free(pixels);
        std::free(cmyk_row);
    }
};

void start_reading(JpegDecode& d, const uint8_t* data, size_t size) {
    jpeg_create_decompress(&d.info);
    d.created = true;
    // libjpeg's own buffers (a progressive file keeps every coefficient) stay within
    // the decoded-size rule too: past it the library stops with an error.
    d.info.mem->max_memory_to_use = static_cast<long>(decoded_size_limit(size));
    jpeg_mem_src(&d.info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&d.info, TRUE);
}

void cmyk_to_colour(const uint8_t* cmyk, uint8_t* out, JDIMENSION count, PixelOrder order) {
    const int red = order == PixelOrder::Bgra ? 2 : 0;
    for (JDIMENSION i = 0; i < count; ++i, cmyk += 4, out += 4) {
        const unsigned k = cmyk[3];
        out[red] = static_cast<uint8_t>(cmyk[0] * k / 255);
        out[1] = static_cast<uint8_t>(cmyk[1] * k / 255);
        out[2 - red] = static_cast<uint8_t>(cmyk[2] * k / 255);
        out[3] = 255;
    }
}

// Returns false when the buffer cannot be had (the caller reports it).
bool read_scanlines(JpegDecode& d, PixelOrder order) {
    jpeg_decompress_struct& info = d.info;
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : (order == PixelOrder::Bgra ? JCS_EXT_BGRA : JCS_EXT_RGBA);
    jpeg_calc_output_dimensions(&info);
    if (!decoded_size_allowed(d.bitmap, info.output_width, info.output_height, d.size)) {
        d.refused = true;
        return false;
    }
    d.pixels = allocate_decoded_pixels(info.output_width, info.output_height);
    if (d.pixels == nullptr) return false;
    jpeg_start_decompress(&info);

    const size_t stride = size_t{info.output_width} * 4;
    auto* out = reinterpret_cast<uint8_t*>(d.pixels);
    if (cmyk) {
        d.cmyk_row = static_cast<uint8_t*>(std::malloc(stride));
        if (d.cmyk_row == nullptr) return false;
    }
    while (info.output_scanline < info.output_height) {
        uint8_t* row = out + size_t{info.output_scanline} * stride;
        if (cmyk) {
            JSAMPROW target = d.cmyk_row;
            jpeg_read_scanlines(&info, &target, 1);
            cmyk_to_colour(d.cmyk_row, row, info.output_width, order);
        } else {
            JSAMPROW rows[8];
            const JDIMENSION left = info.output_height - info.output_scanline;
            const JDIMENSION batch = left < 8 ? left : 8;
            for (JDIMENSION i = 0; i < batch; ++i) rows[i] = row + i * stride;
            jpeg_read_scanlines(&info, rows, batch);
        }
    }
    jpeg_finish_decompress(&info);
    return true;
}

}  // namespace

bool MVI_GetImageDimensionsJPG(Bitmap* bitmap, const uint8_t* data, size_t size) {
    clear_bitmap_flags(bitmap, MV_BITMAP_HAS_ALPHA);
    bitmap->width = bitmap->height = 0;
    bitmap->pixels = nullptr;

    JpegDecode d;
    d.info.err = &d.error.manager;
    use_jumping_errors(d.error);
    if (setjmp(d.error.back)) {
        Popup(MV_LEVEL_WARNING, "MVI_GetImageDimensionsJPG - setjmp failed.\n");
        return false;
    }
    start_reading(d, data, size);
    bitmap->width = static_cast<int32_t>(d.info.image_width);
    bitmap->height = static_cast<int32_t>(d.info.image_height);
    if (d.error.manager.num_warnings != 0)
        Popup(MV_LEVEL_WARNING, "WARNING: %d warnings while loading JPEG\n",
              static_cast<int>(d.error.manager.num_warnings));
    return true;
}

bool decode_jpeg(Bitmap* bitmap, const uint8_t* data, size_t size, PixelOrder order) {
    clear_bitmap_flags(bitmap, MV_BITMAP_HAS_ALPHA);
    bitmap->width = bitmap->height = 0;
    bitmap->pixels = nullptr;

    JpegDecode d;
    d.info.err = &d.error.manager;
    use_jumping_errors(d.error);
    if (setjmp(d.error.back)) {
        Popup(MV_LEVEL_WARNING, "Load JPG - setjmp failed.\n");
        return false;
    }
    d.bitmap = bitmap;
    d.size = size;
    start_reading(d, data, size);
    if (!read_scanlines(d, order)) {
        if (!d.refused) Popup(MV_LEVEL_WARNING, "Load JPG - JPEG out of memory while loading file\n");
        return false;
    }
    if (d.error.manager.num_warnings != 0)
        Log(MV_LEVEL_WARNING, "WARNING: %d warnings while loading JPEG\n",
            static_cast<int>(d.error.manager.num_warnings));
    set_decoded_size(bitmap, static_cast<int32_t>(d.info.output_width),
                     static_cast<int32_t>(d.info.output_height));
    bitmap->pixels = d.pixels;
    d.pixels = nullptr;
    return true;
}

bool encode_jpeg(const Bitmap* bitmap, const char* host_path, int32_t quality, PixelOrder order) {
    FILE* file = std::fopen(host_path, "wb");
    if (file == nullptr) return false;

    JumpingError error;
    jpeg_compress_struct info{};
    info.err = &error.manager;
    use_jumping_errors(error);
    if (setjmp(error.back)) {
        jpeg_destroy_compress(&info);
        std::fclose(file);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(bitmap->width);
    info.image_height = static_cast<JDIMENSION>(bitmap->height);
    // Four bytes a pixel read in place; the fourth is skipped.
    info.input_components = 4;
    info.in_color_space = order == PixelOrder::Bgra ? JCS_EXT_BGRX : JCS_EXT_RGBX;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    const size_t stride = static_cast<size_t>(bitmap->width) * 4;
    auto* pixels = reinterpret_cast<uint8_t*>(bitmap->pixels);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = pixels + size_t{info.next_scanline} * stride;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    const bool written = std::fclose(file) == 0;
    jpeg_destroy_compress(&info);
    return written;
}

}  // namespace mirvo::image
