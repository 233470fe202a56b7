// The renderer's extension commands: "Screenshot" writes the last presented frame as
// an 8-bit RGBA PNG through the core's files; two more choose the kernels and the
// number of drawing threads.
#include <cstdlib>
#include <cstring>

#include "common/png_file.h"
#include "renderer.h"

namespace mirvo::soft {

bool Renderer::write_screenshot(const char* name, std::string& failure) {
    if (!ready_ || presented_.empty()) {
        failure = "nothing presented";
        return false;
    }
    // The frame keeps the alpha its drawing left; the picture is opaque.
    std::vector<uint32_t> opaque(presented_);
    for (uint32_t& pixel : opaque) pixel |= 0xFF000000u;
    return backend::write_png_file(core_, name, opaque.data(), presented_width_,
                                   presented_height_, failure);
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
