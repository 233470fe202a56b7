// The renderer's extension commands: "Screenshot" writes the last presented frame as
// an 8-bit RGBA PNG through the core's files; two more choose the kernels and the
// number of drawing threads.
#include <png.h>

#include <cstdlib>
#include <cstring>

#include "renderer.h"

namespace mirvo::soft {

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

bool Renderer::write_screenshot(const char* name, std::string& failure) {
    if (!ready_ || presented_.empty()) {
        failure = "nothing presented";
        return false;
    }
    if (core_ == nullptr || core_->OpenFile == nullptr || core_->WriteFile == nullptr ||
        core_->CloseFile == nullptr) {
        failure = "no file access";
        return false;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(presented_width_);
    image.height = static_cast<png_uint_32>(presented_height_);
    image.format = PNG_FORMAT_BGRA;  // the bytes in memory; the file holds RGBA
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, presented_.data(), 0, nullptr) ||
        size == 0 || size > 0x7FFFFFFF) {
        png_image_free(&image);
        failure = "PNG encoding failed";
        return false;
    }
    std::vector<uint8_t> encoded(size);
    if (!png_image_write_to_memory(&image, encoded.data(), &size, 0, presented_.data(), 0,
                                   nullptr)) {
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
    const int32_t length = static_cast<int32_t>(size);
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
        const std::string text = std::string("ri_soft: Screenshot '") +
                                 (argument != nullptr ? argument : "") + "' failed: " + failure;
        log(MV_LEVEL_WARNING, text.c_str());
        return nullptr;
    }
    // Development aids: which pixel kernels and how many threads draw. Each answers
    // the choice in force after it.
    if (std::strcmp(name, "SoftRenderer_Kernels") == 0) {
        const Kernels* chosen = argument != nullptr && std::strcmp(argument, "best") == 0
                                    ? &best_kernels()
                                    : kernels_named(argument);
        if (chosen != nullptr) kernels_ = chosen;
        command_result_ = kernels_->name;
        return command_result_.c_str();
    }
    if (std::strcmp(name, "SoftRenderer_Threads") == 0) {
        if (argument != nullptr) {
            const long threads = std::strtol(argument, nullptr, 10);
            if (threads >= 1 && threads <= 64) {
                flush();
                workers_.start(static_cast<int32_t>(threads));
            }
        }
        command_result_ = std::to_string(workers_.threads());
        return command_result_.c_str();
    }
    return nullptr;
}

}  // namespace mirvo::soft
