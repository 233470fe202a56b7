// Finding implementation libraries in the resource folder, and forgetting every
// loaded one at the start of a run.
#include "platform/implementation_libraries.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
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
    std::vector<std::string> tried;
    for (const std::string& given : places) {
        if (given.empty()) continue;
        // The engine's folder is often the game's own: each place is tried once.
        const std::string place = std::filesystem::path(given).lexically_normal().string();
        const std::string file = host::library_file_name(place);
        if (std::find(tried.begin(), tried.end(), file) != tried.end()) continue;
        tried.push_back(file);
        if (host::LibraryHandle library = host.load_library(place)) return library;
        const LoadFailure failed = {host.last_library_error_code(), host.last_library_error(), {}, false};
        if (!first) first = failed;
        // A library that was there and would not load says more than a place
        // where there was none.
        if (!found && host.last_library_file_found()) {
            found = failed;
            found->places = {tried.back()};
            found->file_found = true;
        }
    }
    if (!first) first = LoadFailure{0, "no place to look for it", {}, false};
    first->places = tried;
    if (failure != nullptr) *failure = found ? *found : *first;
    return nullptr;
}

namespace {

std::set<std::string> g_loader_errors_said;

// The configuration key that names a back end of a kind, and what it is called.
struct KindWords {
    const char* what;
    const char* key;
};
KindWords words_of(const std::string& kind) {
    if (kind == "RendImp") return {"renderer", "renderer_implementation"};
    if (kind == "InputImp") return {"input back end", "input_implementations"};
    return {"sound back end", "sound_implementation"};
}

// "ri_gl.so, ri_soft.so": the libraries the game's core/ folder holds.
std::string libraries_in_core_folder() {
    namespace stdfs = std::filesystem;
    std::vector<std::string> names;
    std::error_code error;
    const std::string folder = fs::host_path("res://core/");
    if (!folder.empty())
        for (stdfs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
            if (it->path().extension() == ".so") names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

}  // namespace

void report_loader_error(const char* kind, const std::string& file_name, const LoadFailure& failure) {
    const KindWords words = words_of(kind);
    std::string text;
    if (failure.file_found) {
        text = std::string("the ") + words.what + " library " +
               (failure.places.empty() ? file_name : failure.places.front()) + " is there but does not load: " +
               failure.text + ". Rebuild it for this engine, or name another in " + words.key +
               " of prog.xml (mirvo-check GAME_DIR tells more).";
    } else {
        std::string tried;
        for (const std::string& place : failure.places) tried += (tried.empty() ? "" : ", ") + place;
        const std::string core_folder = fs::host_path("res://core/");
        const std::string held = libraries_in_core_folder();
        text = std::string("the ") + words.what + " library '" + file_name + "' (" + words.key +
               " in prog.xml) is not there: tried " + tried + ": No such file. Check the name's spelling, or copy the "
               "library into " + (core_folder.empty() ? std::string("the game's core/ folder") : core_folder) +
               (held.empty() ? std::string(" (the game has no core/ folder, or it holds no libraries)")
                             : " (it holds " + held + ")") + ".";
    }
    // The log has it after each "[FATAL]" line; standard error once.
    runtime::Log(MV_LEVEL_ERROR, "%s", text.c_str());
    if (g_loader_errors_said.insert(std::string(kind) + "/" + file_name).second)
        std::fprintf(stderr, "mirvo: %s\n", text.c_str());
}

namespace {

// The loader's code in words: the codes themselves are another system's.
const char* load_failure_words(int32_t code) {
    switch (code) {
        case 126: return "not found";
        case 127: return "a symbol it needs is missing";
        default: return "not a library this engine can load";
    }
}


// A back-end name from the configuration is a plain file name: with a folder part
// it could load (and run) a library from anywhere on the machine.
bool plain_library_name(const std::string& file_name, const char* kind) {
    if (file_name.find_first_of("/\\") == std::string::npos && file_name.find("..") == std::string::npos)
        return true;
    runtime::Log(MV_LEVEL_ERROR, "[FATAL] %s Library not found or bad (%s).\n", kind, load_failure_words(126));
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
        runtime::Log(MV_LEVEL_ERROR, "[FATAL] %s Library not found or bad (%s).\n", kind,
                     load_failure_words(failure.code));
        report_loader_error(kind, file_name, failure);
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
    g_loader_errors_said.clear();
    reset_renderer_library();
    reset_input_libraries();
    reset_sound_library();
}

}  // namespace mirvo::platform
