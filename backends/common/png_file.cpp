/*
 * Encodes a picture into PNG bytes in memory with libpng's simplified API, then stores them in a
 * virtual file through the core's OpenFile, WriteFile and CloseFile. Encoding runs twice: the
 * first pass only measures the size, and the second fills a vector of exactly that size. If the
 * file cannot be opened, its folder is made once and the open is tried again. Every failure
 * returns false and leaves its reason in the caller's string.
 */
#include "png_file.h"

#include <png.h>

#include <vector>

namespace mirvo::backend {

namespace {

// The folder part of a virtual file name ("user://shots" of "user://shots/a.png"),
// or empty when the name has none.
std::string folder_of(const std::string& name) {
    const size_t prefix = name.find("://");
    const size_t from = prefix == std::string::npos ? 0 : prefix + 3;
    const size_t slash = name.find_last_of('/');
    if (slash == std::string::npos || slash < from) return {};
    return name.substr(0, slash);
}

}  // namespace

bool write_png_file(MirvoInterface* core, const char* name, const uint32_t* pixels, int32_t width,
                    int32_t height, std::string& failure) {
    // These three are required. CreateDir is optional and is checked only when a retry needs it.
    if (core == nullptr || core->OpenFile == nullptr || core->WriteFile == nullptr ||
        core->CloseFile == nullptr) {
        failure = "no file access";
        return false;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_BGRA;  // the bytes in memory; the file holds RGBA
    png_alloc_size_t size = 0;
    // A null buffer makes libpng only report the needed size. The cap keeps that size within the
    // int32_t length that WriteFile takes later.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0, nullptr) || size == 0 ||
        size > 0x7FFFFFFF) {
        png_image_free(&image);
        failure = "PNG encoding failed";
        return false;
    }
    std::vector<uint8_t> encoded(size);
    if (!png_image_write_to_memory(&image, encoded.data(), &size, 0, pixels, 0, nullptr)) {
        png_image_free(&image);
        failure = "PNG encoding failed";
        return false;
    }
    FileHandle* file = core->OpenFile(name, "w");
    const std::string folder = folder_of(name);
    // There is one retry, and only when the name has a folder and the core offers CreateDir.
    // CreateDir's own result is ignored, and the second open decides.
    if (file == nullptr && !folder.empty() && core->CreateDir != nullptr) {
        core->CreateDir(folder.c_str());
        file = core->OpenFile(name, "w");
    }
    if (file == nullptr) {
        failure = "the file cannot be opened";
        return false;
    }
    const auto length = static_cast<int32_t>(size);
    const int32_t written = core->WriteFile(encoded.data(), length, file);
    // The file is closed before the count is checked, so a short write does not leave it open.
    core->CloseFile(file);
    if (written != length) {
        failure = "the file could not be written";
        return false;
    }
    return true;
}

}  // namespace mirvo::backend
