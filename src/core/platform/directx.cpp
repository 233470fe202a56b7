// DirectX detection through the host, and the refusal of renderers that need a
// newer DirectX than the one installed.
#include <cstdio>

#include "mirvo/levels.h"
#include "platform/library_loading.h"
#include "runtime/log.h"

namespace mirvo::platform {

namespace {

// "9.0c" for 0x90003, "8.1" for 0x80100.
std::string version_text(uint32_t code) {
    unsigned major = code >> 16;
    unsigned minor = (code >> 8) & 0xFF;
    unsigned letter = code & 0xFF;
    char text[32];
    if (letter >= 1 && letter <= 26)
        std::snprintf(text, sizeof text, "%u.%u%c", major, minor,
                      static_cast<char>('a' + letter - 1));
    else
        std::snprintf(text, sizeof text, "%u.%u", major, minor);
    return text;
}

}  // namespace

std::optional<uint32_t> detect_directx_version() {
    std::optional<uint32_t> version = host::current().directx_version();
    char line[96];
    if (!version)
        std::snprintf(line, sizeof line, "Unknown version of DirectX installed");
    else if (*version == 0)
        std::snprintf(line, sizeof line, "DirectX not installed (%X)", *version);
    else
        std::snprintf(line, sizeof line, "DirectX %s installed (%X)",
                      version_text(*version).c_str(), *version);
    runtime::Log(MV_LEVEL_SYSTEM, "%s\n", line);
    return version;
}

bool directx_allows_renderer(const std::string& library_name) {
    bool d3d10 = library_name.find("d3d10") != std::string::npos;
    bool d3d9 = library_name.find("d3d9") != std::string::npos;
    bool d3d8 = library_name.find("d3d8") != std::string::npos;
    if (!d3d10 && !d3d9 && !d3d8) return true;

    std::optional<uint32_t> version = detect_directx_version();
    // An unknown version refuses nothing: the renderer's own IsSupported decides.
    if (!version) return true;
    // The major version sits above bit 16: DirectX 10 is 0xA0000.
    if ((d3d10 && *version < (10u << 16)) || (d3d9 && *version < (9u << 16)) ||
        (d3d8 && *version < (8u << 16))) {
        runtime::Log(MV_LEVEL_WARNING, "DirectX version not supported.\n");
        return false;
    }
    return true;
}

}  // namespace mirvo::platform
