// The renderer's extension commands: "Screenshot" writes the last presented frame as
// an 8-bit RGBA PNG through the core's files; "GL_Statistics" counts draw calls.
#include <cstring>

#include "common/png_file.h"
#include "renderer.h"

namespace mirvo::gl {

bool Renderer::write_screenshot(const char* name, std::string& failure) {
    // The shot comes from the last presented frame, not from whatever target is bound now.
    if (!ready_ || presented_.id == 0) {
        failure = "nothing presented";
        return false;
    }
    const int32_t width = presented_.width, height = presented_.height;
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, presented_.framebuffer);
    // BGRA bytes give the 0xAARRGGBB words that write_png_file expects.
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    // This restores the binding of the renderer's current target after the read framebuffer was
    // switched.
    bind_target();
    for (uint32_t& pixel : pixels) pixel |= 0xFF000000u;  // the screen is opaque
    return backend::write_png_file(core_, name, pixels.data(), width, height, failure);
}

const char* Renderer::command(const char* name, const char* argument) {
    if (name == nullptr) return nullptr;
    if (std::strcmp(name, "Screenshot") == 0) {
        // The preset reason is what gets logged when the argument is null or empty.
        std::string failure = "no file name";
        if (argument != nullptr && argument[0] != '\0' && write_screenshot(argument, failure)) {
            command_result_ = "OK";
            return command_result_.c_str();
        }
        log(MV_LEVEL_WARNING, std::string("ri_gl: Screenshot '") +
                                  (argument != nullptr ? argument : "") + "' failed: " + failure);
        // On failure the caller gets only null, and the reason goes to the log.
        return nullptr;
    }
    if (std::strcmp(name, "GL_Statistics") == 0) {
        command_result_ = "draws=" + std::to_string(draws_) + " frames=" + std::to_string(frames_);
        // Reading the statistics resets the counters, so each reply covers the time since the
        // previous one.
        draws_ = frames_ = 0;
        return command_result_.c_str();
    }
    return nullptr;
}

}  // namespace mirvo::gl
