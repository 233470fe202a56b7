// Dynamic libraries: names mapped to ".so", looked up beside the executable first.
#include <dlfcn.h>
#include <sys/stat.h>

#include "host/elf_check.h"
#include "host/linux/linux_host.h"

namespace mirvo::host {

namespace {

// The loader codes known from Windows, which the core reports: the library or one
// it needs is missing, a symbol it needs is missing, the file is no library.
constexpr int32_t kNotFound = 126;
constexpr int32_t kSymbolNotFound = 127;
constexpr int32_t kBadFormat = 193;

// Like the system's own error state, the last failure belongs to the thread.
thread_local int32_t t_error_code = 0;
thread_local std::string t_error_text;
thread_local bool t_file_found = false;

bool file_exists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

// dlerror gives only text. A file that is not there at all is "not found"; so is
// one whose own dependencies are missing, as Windows reports it.
int32_t error_code_of(const std::string& error, bool file_found) {
    if (!file_found || error.find("cannot open shared object file") != std::string::npos) {
        return kNotFound;
    }
    if (error.find("undefined symbol") != std::string::npos) return kSymbolNotFound;
    return kBadFormat;
}

LibraryHandle open_library(const std::string& path, bool file_found) {
    t_file_found = file_found && path.find('/') != std::string::npos;
    // A file cut short would make the loader fault while mapping it; refuse it
    // as a bad library instead.
    std::string problem;
    if (file_found && path.find('/') != std::string::npos && !is_complete_shared_object(path, problem)) {
        t_error_text = problem;
        t_error_code = kBadFormat;
        return nullptr;
    }
    dlerror();
    LibraryHandle library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library != nullptr) {
        t_error_code = 0;
        t_error_text.clear();
        return library;
    }
    const char* error = dlerror();
    t_error_text = error != nullptr ? error : "cannot load " + path;
    t_error_code = error_code_of(t_error_text, file_found);
    return nullptr;
}

}  // namespace

LibraryHandle LinuxHost::load_library(const std::string& name) {
    const std::string file = library_file_name(name);
    if (file.find('/') != std::string::npos) return open_library(file, file_exists(file));

    const std::string beside = game_folder() + file;
    if (file_exists(beside)) return open_library(beside, true);
    // dlopen's own search (run path, LD_LIBRARY_PATH, the cache, system folders);
    // when it finds no file its text says so.
    return open_library(file, true);
}

void* LinuxHost::find_symbol(LibraryHandle library, const char* symbol) {
    if (library == nullptr || symbol == nullptr) return nullptr;
    return dlsym(library, symbol);
}

void LinuxHost::unload_library(LibraryHandle library) {
    if (library != nullptr) dlclose(library);
}

int32_t LinuxHost::last_library_error_code() {
    return t_error_code;
}

std::string LinuxHost::last_library_error() {
    return t_error_text;
}

bool LinuxHost::last_library_file_found() { return t_file_found; }

}  // namespace mirvo::host
