// Finding implementation libraries in the resource folder, and forgetting every
// loaded one at the start of a run.
#include "platform/implementation_libraries.h"

#include <cstdio>

#include "fs/roots.h"
#include "platform/library_loading.h"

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

void reset_implementation_libraries() {
    reset_renderer_library();
    reset_input_libraries();
    reset_sound_library();
}

}  // namespace mirvo::platform
