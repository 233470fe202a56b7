// Finding implementation libraries in the resource folder, and forgetting every
// loaded one at the start of a run.
#include "platform/implementation_libraries.h"

#include <cstdio>

#include "fs/roots.h"
#include "mirvo/levels.h"
#include "platform/library_loading.h"
#include "runtime/log.h"

namespace mirvo::platform {

host::LibraryHandle find_library(const std::string& file_name) {
    host::Host& host = host::current();
    for (const char* format : {"res://core/%s", "res://%s"}) {
        char name[512];
        std::snprintf(name, sizeof name, format, file_name.c_str());
        if (host::LibraryHandle library = host.load_library(fs::host_path(name))) return library;
    }
    return nullptr;
}

BackEndLibrary open_back_end_library(const std::string& file_name, const char* kind) {
    host::Host& host = host::current();
    host::LibraryHandle library = find_library(file_name);
    if (library == nullptr) {
        runtime::Log(MV_LEVEL_ERROR, "[FATAL] %s Library not found or bad (error code %d).\n", kind,
                     host.last_library_error_code());
        return {};
    }
    const std::string export_name = std::string("MIRVO_") + kind + "_GetInterface";
    void* get_interface = host.find_symbol(library, export_name.c_str());
    if (get_interface == nullptr) {
        runtime::Log(MV_LEVEL_ERROR, "[FATAL] %s Library, no %s function exported.\n", kind,
                     export_name.c_str());
        host.unload_library(library);
        return {};
    }
    return {library, get_interface};
}

void reset_implementation_libraries() {
    reset_renderer_library();
    reset_input_libraries();
    reset_sound_library();
}

}  // namespace mirvo::platform
