// The renderer's extension commands: "Screenshot" writes the last presented frame as
// an 8-bit RGBA PNG through the core's files; "GL_Statistics" counts draw calls.
#include <png.h>

#include <cstring>

#include "renderer.h"

namespace mirvo::gl {

namespace {

// The folder part of a virtual file name ("user://shots" of "user://shots/a.png").
std::string folder_of(const std::string& name) {
    const size_t prefix = name.find("://");
    const size_t from = prefix == std::string::npos ? 0 : prefix + 3;
    const size_t slash = name.find_last_of('/');
    if (slash == std::string::npos || slash < from) return {};
    return name.substr(0, slash);
}

}  // namespace

bool Renderer::write_screenshot(const char* name, std::string& failure) {
    if (!ready_ || presented_.id == 0) {
        failure = "nothing presented";
        return false;
    }
    if (core_ == nullptr || core_->OpenFile == nullptr || core_->WriteFile == nullptr ||
        core_->CloseFile == nullptr) {
        failure = "no file access";
        return false;
    }
    const int32_t width = presented_.width, height = presented_.height;
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, presented_.framebuffer);
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    bind_target();
    for (uint32_t& pixel : pixels) pixel |= 0xFF000000u;  // the screen is opaque
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_BGRA;  // the bytes in memory; the file holds RGBA
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr) ||
        size == 0 || size > 0x7FFFFFFF) {
        png_image_free(&image);
        failure = "PNG encoding failed";
        return false;
    }
    std::vector<uint8_t> encoded(size);
    if (!png_image_write_to_memory(&image, encoded.data(), &size, 0, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        failure = "PNG encoding failed";
        return false;
    }
    FileHandle* file = core_->OpenFile(name, "w");
    const std::string folder = folder_of(name);
    if (file == nullptr && !folder.empty() && core_->CreateDir != nullptr) {
        core_->CreateDir(folder.c_str());
        file = core_->OpenFile(name, "w");
    }
    if (file == nullptr) {
        failure = "the file cannot be opened";
        return false;
    }
    const auto length = static_cast<int32_t>(size);
    const int32_t written = core_->WriteFile(encoded.data(), length, file);
    core_->CloseFile(file);
    if (written != length) {
        failure = "the file could not be written";
        return false;
    }
    return true;
}

const char* Renderer::command(const char* name, const char* argument) {
    if (name == nullptr) return nullptr;
    if (std::strcmp(name, "Screenshot") == 0) {
        std::string failure = "no file name";
        if (argument != nullptr && argument[0] != '\0' && write_screenshot(argument, failure)) {
            command_result_ = "OK";
            return command_result_.c_str();
        }
        log(MV_LEVEL_WARNING, std::string("ri_gl: Screenshot '") +
                                  (argument != nullptr ? argument : "") + "' failed: " + failure);
        return nullptr;
    }
    if (std::strcmp(name, "GL_Statistics") == 0) {
        command_result_ = "draws=" + std::to_string(draws_) + " frames=" + std::to_string(frames_);
        draws_ = frames_ = 0;
        return command_result_.c_str();
    }
    return nullptr;
}

}  // namespace mirvo::gl
