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

namespace {

// A back-end name from the configuration is a plain file name: with a folder part
// it could load (and run) a library from anywhere on the machine.
bool plain_library_name(const std::string& file_name, const char* kind) {
    if (file_name.find_first_of("/\\") == std::string::npos && file_name.find("..") == std::string::npos)
        return true;
    constexpr int32_t kNotFound = 126;
    runtime::Log(MV_LEVEL_ERROR, "[FATAL] %s Library not found or bad (error code %d).\n", kind, kNotFound);
    runtime::report_start_problem(MV_LEVEL_ERROR, std::string(kind) + " Library name '" + file_name +
                                                      "' refused: a library name is a plain file name, "
                                                      "without '/', '\\' or '..'.");
    return false;
}

}  // namespace

BackEndLibrary open_back_end_library(const std::string& file_name, const char* kind) {
    if (!plain_library_name(file_name, kind)) return {};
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
