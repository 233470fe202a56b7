// What the three library loaders share: finding a library file, the DirectX check
// for renderers built on it, and each loader's reset.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/host.h"

namespace mirvo::platform {

// Why a library did not load: the system's code and the loader's own text, and
// every place tried (host paths), with whether the file was there.
struct LoadFailure {
    int32_t code = 0;
    std::string text;
    std::vector<std::string> places;
    bool file_found = false;
};
// Loads a library from "res://core/", "res://", then the installed engine's folders; null when
// neither loads. `failure` then tells why: for the first place that had the file,
// else for the last place tried.
host::LibraryHandle find_library(const std::string& file_name, LoadFailure* failure = nullptr);

// Why a back end's library did not load and what to do, in one line to the log
// (ERROR) and to standard error, where it is seen even before the log is open:
// every place tried, the loader's own text for a file that was there, and the fix.
// Standard error has it once per kind and name in a run (the renderer is tried
// twice at start-up).
void report_loader_error(const char* kind, const std::string& file_name, const LoadFailure& failure);

// A back end's library, loaded, and its export "MIRVO_<kind>_GetInterface".
struct BackEndLibrary {
    host::LibraryHandle library = nullptr;
    void* get_interface = nullptr;
};
// Finds and loads the library of a back end of `kind` ("RendImp", "InputImp",
// "SoundImp") and looks up its export. Either failure is logged ("not found or bad"
// with the host's error code, or no export) and gives an empty record, with nothing
// left loaded.
BackEndLibrary open_back_end_library(const std::string& file_name, const char* kind);

// Asks the host for the installed DirectX version and logs it. Codes are
// (major << 16) | (minor << 8) | letter; 0 is not installed; none when unknown.
std::optional<uint32_t> detect_directx_version();
// False, with the warning logged, for a renderer named for a DirectX version newer
// than the installed one ("d3d8", "d3d9" or "d3d10" in its name).
bool directx_allows_renderer(const std::string& library_name);

void reset_renderer_library();
void reset_input_libraries();
void reset_sound_library();

}  // namespace mirvo::platform
