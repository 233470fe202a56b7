// Shader records: a name maps to "shaders/NAME.frag" (and optionally
// "shaders/NAME.vert") read through the core's files when the record is made, on
// whatever thread asks; the program is compiled on the main thread at first use.
#include <cstring>

#include "renderer.h"

namespace mirvo::gl {

namespace {

// Letters, digits, '_', '-', '.' and '/', no ".." part and no leading '/': the name
// stays inside the shader folder.
bool allowed_name(const std::string& name) {
    // Empty names and a '/' at either end are refused before the character check; a trailing '/'
    // would otherwise leave an empty last part.
    if (name.empty() || name.front() == '/' || name.back() == '/') return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.' || c == '/';
        if (!ok) return false;
    }
    // Splits on '/' and checks each part: "fx/glow" gives "fx" and "glow" and passes, while
    // "fx//glow" has an empty part and "fx/../x" a ".." part, so both fail.
    size_t start = 0;
    while (start <= name.size()) {
        const size_t slash = name.find('/', start);
        const std::string part =
            name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return true;
}

constexpr int32_t kLargestSource = 1 << 20;

}  // namespace

void Renderer::load_shader(Shader* shader) {
    if (shader == nullptr) return;
    auto program = std::make_unique<ShaderProgram>();
    program->name = shader->name != nullptr ? shader->name : "";
    program->builtin = shader->builtin != 0;
    // Only built-in records start usable; a file-backed record becomes usable once its fragment
    // file is read.
    program->usable = program->builtin;
    // Reads a whole file through the core into text; false when the core has no file access, the
    // file does not open, or the text reaches kLargestSource bytes (1 MiB), which counts as
    // unreadable.
    auto read = [&](const std::string& file, std::string& text) {
        if (core_ == nullptr || core_->OpenFile == nullptr) return false;
        FileHandle* handle = core_->OpenFile(file.c_str(), "r");
        if (handle == nullptr) return false;
        text.clear();
        char chunk[4096];
        int32_t got = 0;
        while ((got = core_->ReadFile(chunk, sizeof chunk, handle)) > 0 &&
               text.size() < static_cast<size_t>(kLargestSource))
            text.append(chunk, static_cast<size_t>(got));
        core_->CloseFile(handle);
        return text.size() < static_cast<size_t>(kLargestSource);
    };
    if (program->builtin) {
        // Built in: nothing to read.
    } else if (program->name.empty() || program->name[0] == '!') {
        log(MV_LEVEL_WARNING,
            "ri_gl: no built-in shader '" + program->name + "'; it draws as a plain bitmap");
    } else if (!allowed_name(program->name)) {
        log(MV_LEVEL_ERROR, "ri_gl: shader name '" + program->name +
                                "' is not allowed; it draws as a plain bitmap");
    } else {
        const std::string base = "shaders/" + program->name;
        if (!read(base + ".frag", program->fragment)) {
            log(MV_LEVEL_ERROR, "ri_gl: shader '" + program->name + "': cannot read " + base +
                                    ".frag; it draws as a plain bitmap");
        } else {
            // The vertex file is optional: without it the vertex source stays empty and the record
            // is still usable.
            if (!read(base + ".vert", program->vertex)) program->vertex.clear();
            program->usable = true;
        }
    }
    // Files are read before the lock is taken, so only publishing is guarded; the record is stored
    // and linked even when unusable, shaders_ owns it and renderer_data only points at it.
    std::lock_guard<std::mutex> lock(shaders_mutex_);
    shader->renderer_data = program.get();
    shaders_.push_back(std::move(program));
}

void Renderer::set_shader(Shader* shader) {
    // Cleared first, so a null shader, or one whose renderer_data matches no record, leaves no
    // shader selected.
    shader_ = nullptr;
    if (shader == nullptr) return;
    std::lock_guard<std::mutex> lock(shaders_mutex_);
    for (auto& known : shaders_)
        if (known.get() == shader->renderer_data) shader_ = known.get();
}

void Renderer::set_shader_parameter(uint32_t index, uint32_t component, uint32_t bits) {
    // Eight parameters of four components each; anything outside that is ignored.
    if (index >= 8 || component >= 4) return;
    float value;
    // The bits are taken as a float without conversion: 0x3F800000 becomes 1.0f.
    std::memcpy(&value, &bits, sizeof value);
    params_[index][component] = value;
}

}  // namespace mirvo::gl
