// The image codec object: reads a file through the core's file system, picks the
// decoder by the name's extension, allocates and frees pixel buffers, and writes a
// bitmap to a PNG, JPEG or TGA file through the C runtime.
#include "image/image_loaders.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "image/bitmap_flags.h"
#include "fs/open_files.h"
#include "fs/roots.h"
#include "fs/search_paths.h"
#include "fs/virtual_paths.h"
#include "image/jpeg_codec.h"
#include "image/pixel_buffer.h"
#include "image/png_codec.h"
#include "image/tga_codec.h"
#include "platform/core_context.h"
#include "runtime/log.h"

namespace mirvo::image {

using runtime::Log;
using runtime::Popup;
using runtime::Print;

namespace {

enum class Format { None, Tga, Png, Jpg };

bool same_ignoring_case(const char* text, const char* lower) {
    for (; *lower != '\0'; ++text, ++lower) {
        const char c = (*text >= 'A' && *text <= 'Z') ? static_cast<char>(*text - 'A' + 'a') : *text;
        if (c != *lower) return false;
    }
    return *text == '\0';
}

Format format_of_path(const char* path) {
    const size_t length = std::strlen(path);
    if (length < 4) return Format::None;
    const char* extension = path + length - 4;
    if (same_ignoring_case(extension, ".tga")) return Format::Tga;
    if (same_ignoring_case(extension, ".png")) return Format::Png;
    if (same_ignoring_case(extension, ".jpg")) return Format::Jpg;
    return Format::None;
}

struct FileImage {
    std::unique_ptr<uint8_t[]> bytes;
    size_t size = 0;
};

// The whole file, or false when it cannot be opened or read completely.
bool read_whole_file(const char* path, FileImage& image) {
    FileHandle* file = fs::OpenFile(path, "rb");
    if (file == nullptr) return false;
    const int32_t size = file->size > 0 ? file->size : 0;
    image.bytes.reset(new (std::nothrow) uint8_t[size > 0 ? size : 1]);
    const bool read = image.bytes != nullptr && fs::ReadFile(image.bytes.get(), size, file) == size;
    fs::CloseFile(file);
    image.size = static_cast<size_t>(size);
    return read;
}

enum class Reading { Dimensions, Pixels };

// Steps shared by GetImageDimensions and LoadImage; the result of the format's reader.
// `opened` tells a file that could not be read from one that did not decode.
bool read_image(Bitmap* bitmap, const char* path, Reading reading, bool& opened) {
    FileImage image;
    opened = read_whole_file(path, image);
    if (!opened) return false;
    set_bitmap_flags(bitmap, MV_BITMAP_RELOADABLE);
    const uint8_t* data = image.bytes.get();
    if (reading == Reading::Pixels) return decode_image(bitmap, data, image.size, path);
    switch (format_of_path(path)) {
    case Format::Tga:
        return read_tga_dimensions(bitmap, data, image.size);
    case Format::Png:
        return read_png_dimensions(bitmap, data, image.size);
    case Format::Jpg:
        return MVI_GetImageDimensionsJPG(bitmap, data, image.size);
    case Format::None:
        break;
    }
    Popup(MV_LEVEL_WARNING, "Unsupported image format in file '%s'\n", path);
    return false;
}

// The C table the back ends call; `self` is always the one loader.
void op_destroy(ImageLoader*) {}
bool8 op_dimensions(ImageLoader*, Bitmap* bitmap, const char* path) {
    return GetImageDimensions(bitmap, path);
}
bool8 op_load(ImageLoader*, Bitmap* bitmap, const char* path) { return LoadImage(bitmap, path); }
void op_allocate(ImageLoader*, Bitmap* bitmap, int32_t width, int32_t height) {
    AllocateImagePixels(bitmap, width, height);
}
void op_free(ImageLoader*, Bitmap* bitmap) { FreeImagePixels(bitmap); }
bool8 op_save(ImageLoader*, Bitmap* bitmap, const char* path, int32_t quality) {
    return SaveImage(bitmap, path, quality);
}

const ImageLoaderOps kLoaderOps = {op_destroy, op_dimensions, op_load, op_allocate, op_free, op_save};
ImageLoader g_loader = {&kLoaderOps};

}  // namespace

bool decode_image(Bitmap* bitmap, const uint8_t* data, size_t size, const char* path) {
    const PixelOrder order = current_pixel_order();
    const DecodingFile file(path);
    switch (format_of_path(path)) {
    case Format::Tga:
        return decode_tga(bitmap, data, size, order);
    case Format::Png:
        return decode_png(bitmap, data, size, order);
    case Format::Jpg:
        return decode_jpeg(bitmap, data, size, order);
    case Format::None:
        break;
    }
    Popup(MV_LEVEL_WARNING, "Unsupported image format in file '%s'\n", path);
    return false;
}

bool initialise_image_loaders() {
    Log(MV_LEVEL_SYSTEM, "Portable Image loader initializing..\n");
    platform::core_context().image_loader = &g_loader;
    return true;
}

ImageLoader* image_loader() { return &g_loader; }

bool8 GetImageDimensions(Bitmap* bitmap, const char* path) {
    if (bitmap == nullptr || path == nullptr) return true;
    bool opened = false;
    return read_image(bitmap, path, Reading::Dimensions, opened);
}

bool8 LoadImage(Bitmap* bitmap, const char* path) {
    if (bitmap == nullptr || path == nullptr) return true;
    bool opened = false;
    const bool decoded = read_image(bitmap, path, Reading::Pixels, opened);
    if (!opened) return false;
    if (decoded && bitmap->pixels != nullptr) return true;
    Log(MV_LEVEL_WARNING, "Unable to load image '%s'\n", path);
    return false;
}

void AllocateImagePixels(Bitmap* bitmap, int32_t width, int32_t height) {
    if (bitmap == nullptr) return;
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535)
        Popup(MV_LEVEL_WARNING, "ImageLoaderImp::AllocateImagePixels dimensions (%d%d) seem weird.", width,
              height);
    if (bitmap->pixels != nullptr) {
        Popup(MV_LEVEL_WARNING, "ImageLoaderImp::AllocateImagePixels bitmap already has pixels allocated!");
        g_loader.ops->FreeImagePixels(&g_loader, bitmap);
    }
    const int32_t w = width < 0 ? 0 : (width > 65536 ? 65536 : width);
    const int32_t h = height < 0 ? 0 : (height > 65536 ? 65536 : height);
    bitmap->width = bitmap->pixel_width = w;
    bitmap->height = bitmap->pixel_height = h;
    const size_t bytes = size_t(w) * size_t(h) * 4;
    bitmap->pixels = bytes != 0 ? static_cast<uint32_t*>(std::malloc(bytes)) : nullptr;
}

void FreeImagePixels(Bitmap* bitmap) {
    if (bitmap == nullptr) {
        Log(MV_LEVEL_WARNING, "ImageLoader trying to free null bitmap.\n");
        return;
    }
    std::free(bitmap->pixels);
    bitmap->pixels = nullptr;
}

bool8 SaveImage(Bitmap* bitmap, const char* path, int32_t quality) {
    if (bitmap == nullptr || path == nullptr) return false;
    Print("Saving image to file '%s'..\n", path);
    // A name that could leave the game's and the user's folders is refused, as
    // OpenFile refuses it: a save name may come from a player.
    if (!fs::legal_name(path)) {
        fs::report_illegal_name("SaveBitmap", path);
        return false;
    }
    const size_t length = std::strlen(path);
    const char* kind = length >= 4 ? path + length - 3 : "";
    const bool png = std::strcmp(kind, "png") == 0, jpg = std::strcmp(kind, "jpg") == 0,
               tga = std::strcmp(kind, "tga") == 0;
    if (!png && !jpg && !tga) {
        Popup(MV_LEVEL_WARNING, "SaveImage - file format for '%s' not supported. Use .png format.\n", path);
        return false;
    }
    // The encoders write the buffer there is: a drawn size set by the manifest may
    // differ from the pixels' own. Nothing to write, or a size the format cannot
    // hold: no file at all rather than a file that reads back wrong.
    Bitmap pixels = *bitmap;
    if (bitmap->pixel_width > 0 && bitmap->pixel_height > 0) {
        pixels.width = bitmap->pixel_width;
        pixels.height = bitmap->pixel_height;
    }
    if (pixels.pixels == nullptr || pixels.width <= 0 || pixels.height <= 0 ||
        (tga && (pixels.width > 65535 || pixels.height > 65535)))
        return false;
    const std::string host = fs::writable_host_path(path);
    if (host.empty()) return false;
    const PixelOrder order = current_pixel_order();
    if (jpg) return encode_jpeg(&pixels, host.c_str(), quality, order);
    if (tga) return encode_tga(&pixels, host.c_str(), order);
    FILE* file = std::fopen(host.c_str(), "wb");
    if (file == nullptr) return false;
    const bool encoded = encode_png(&pixels, file, order);
    return std::fclose(file) == 0 && encoded;
}

}  // namespace mirvo::image
