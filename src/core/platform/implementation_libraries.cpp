// Finding implementation libraries in the resource folder, and forgetting every
// loaded one at the start of a run.
#include "platform/implementation_libraries.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "fs/roots.h"
#include "mirvo/levels.h"
#include "platform/library_loading.h"
#include "runtime/log.h"

namespace mirvo::platform {

host::LibraryHandle find_library(const std::string& file_name, LoadFailure* failure) {
    host::Host& host = host::current();
    std::optional<LoadFailure> first;
    std::optional<LoadFailure> found;
    // The game's own copy first, then the installed engine's.
    std::vector<std::string> places = {fs::host_path("res://core/" + file_name), fs::host_path("res://" + file_name)};
    for (const std::string& folder : host.engine_library_folders()) places.push_back(folder + file_name);
    for (const std::string& place : places) {
        if (host::LibraryHandle library = host.load_library(place)) return library;
        const LoadFailure failed = {host.last_library_error_code(), host.last_library_error()};
        if (!first) first = failed;
        // A library that was there and would not load says more than a place
        // where there was none.
        if (!found && host.last_library_file_found()) found = failed;
    }
    if (failure != nullptr) *failure = found ? *found : *first;
    return nullptr;
}

void report_loader_error(const std::string& text) {
    if (text.empty()) return;
    runtime::Log(MV_LEVEL_ERROR, "%s", text.c_str());
    std::fprintf(stderr, "mirvo: %s\n", text.c_str());
}

namespace {

// A back-end name from the configuration is a plain file name: with a folder part
// it could load (and run) a library from anywhere on the machine.
bool plain_library_name(const std::string& file_name, const char* kind) {
    if (file_name.find_first_of("/\\") == std::string::npos && file_name.find("..") == std::string::npos)
        return true;
    constexpr int32_t kNotFound = 126;
    runtime::Log(MV_LEVEL_ERROR, "[FATAL] %s Library not found or bad (error code %d).\n", kind, kNotFound);
    // The renderer is tried twice at start-up; the reason is said once.
    static std::string last_refused;
    const std::string refused = std::string(kind) + " Library name '" + file_name + "'";
    if (refused != last_refused)
        runtime::report_start_problem(MV_LEVEL_ERROR, refused + " refused: a library name is a plain file "
                                                                "name, without '/', '\\' or '..'.");
    last_refused = refused;
    return false;
}

}  // namespace

BackEndLibrary open_back_end_library(const std::string& file_name, const char* kind) {
    if (!plain_library_name(file_name, kind)) return {};
    host::Host& host = host::current();
    LoadFailure failure;
    host::LibraryHandle library = find_library(file_name, &failure);
    if (library == nullptr) {
        runtime::Log(MV_LEVEL_ERROR, "[FATAL] %s Library not found or bad (error code %d).\n", kind, failure.code);
        report_loader_error(failure.text);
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
