// Root folders of the virtual file system, the mapping of names to host paths and
// back, folder creation and file deletion.
#include "fs/roots.h"

#include <filesystem>
#include <system_error>

#include "fs/virtual_paths.h"
#include "host/host.h"
#include "mirvo/core_locks.h"
#include "mirvo/levels.h"
#include "runtime/core_state.h"
#include "runtime/log.h"
#include "services/core_locks.h"

namespace mirvo::fs {

namespace {

std::string g_roots[kRootCount];

// Host folders use forward slashes and carry no trailing '/' (the top folder "/"
// stays as it is).
std::string as_root(std::string folder) {
    for (char& c : folder)
        if (c == '\\') c = '/';
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

// A data folder of the program below a system folder; none when the host has no
// such folder (the folders would otherwise land at the top of the file system).
std::string program_data_folder(const std::string& system_folder, const std::string& developer,
                                const std::string& program) {
    if (system_folder.empty()) return {};
    return as_root(system_folder) + "/" + developer + "/" + program;
}

const char* mapped_prefix(int index) {
    return index <= kDocumentsRoot ? "user://" : "res://";
}

}  // namespace

void build_roots() {
    host::Host& host = host::current();
    const runtime::CoreState& core = runtime::core();
    const host::SystemFolders folders = host.system_folders();
    const std::string developer = core.developer_folder.empty() ? "Mirvo" : core.developer_folder;
    const std::string program = core.program_folder.empty() ? "unknown" : core.program_folder;
    g_roots[kUserRoot] = program_data_folder(folders.roaming_data, developer, program);
    g_roots[kSharedRoot] = program_data_folder(folders.common_data, developer, program);
    g_roots[kDocumentsRoot] = as_root(folders.documents);
    g_roots[kResourceRoot] = as_root(normalise_host_path(host.game_folder()));
    g_roots[kDesktopRoot] = as_root(folders.desktop);
}

void rebuild_user_roots() {
    const host::SystemFolders folders = host::current().system_folders();
    const runtime::CoreState& core = runtime::core();
    const std::string developer = core.developer_folder.empty() ? "Mirvo" : core.developer_folder;
    const std::string program = core.program_folder.empty() ? "unknown" : core.program_folder;
    g_roots[kUserRoot] = program_data_folder(folders.roaming_data, developer, program);
    g_roots[kSharedRoot] = program_data_folder(folders.common_data, developer, program);
}

void set_root(int index, const std::string& folder) {
    if (index < 0 || index >= kRootCount) return;
    g_roots[index] = folder.empty() ? std::string() : as_root(folder);
}

std::string root(int index) {
    return index >= 0 && index < kRootCount ? g_roots[index] : std::string();
}

std::string host_path(const std::string& virtual_name) {
    if (!has_prefix(virtual_name)) return {};
    const std::string word = prefix_word(virtual_name);
    const std::string rest = virtual_name.substr(virtual_name.find("://") + 3);
    std::string folder;
    if (word == "res") {
        folder = g_roots[kResourceRoot];
    } else if (word == "user") {
        folder = g_roots[kUserRoot];
    }
    // An "http" or "https" name is never a disk path: it is served by the HTTP opener only, so
    // a name from the network can neither read nor write a local file.
    if (folder.empty()) return {};
    return folder + "/" + rest;
}

std::string virtual_from_host(const std::string& host) {
    for (int index = 0; index < kRootCount; ++index) {
        const std::string& folder = g_roots[index];
        if (folder.empty() || host.compare(0, folder.size(), folder) != 0) continue;
        if (folder.back() == '/') return mapped_prefix(index) + host.substr(folder.size());
        if (host.size() == folder.size()) return mapped_prefix(index);
        if (host[folder.size()] == '/')
            return mapped_prefix(index) + host.substr(folder.size() + 1);
    }
    return {};
}

void create_host_folders(const std::string& host) {
    if (host.empty()) return;
    services::CoreLockGuard guard(MV_LOCK_CREATE_DIR);
    std::string path = host;
    if (path.back() != '/') path += '/';
    if (virtual_from_host(path).empty()) return;
    // Every folder along the path; the ones that exist already are left alone.
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        std::error_code error;
        std::filesystem::create_directory(path.substr(0, slash), error);
    }
}

void create_folders(const std::string& virtual_folder) {
    create_host_folders(host_path(virtual_folder));
}

bool8 CreateDir(const char* name) {
    if (!legal_name(name)) {
        report_illegal_name("CreateDir", name);
        return 0;
    }
    runtime::Log(MV_LEVEL_SYSTEM, "Creating Directory: '%s'..\n", name);
    create_folders(name);
    // True when the folder is there afterwards, made now or before.
    const std::string path = host_path(name);
    std::error_code error;
    return !path.empty() && std::filesystem::is_directory(path, error) ? 1 : 0;
}

bool8 DeleteFile(const char* name) {
    if (!legal_name(name)) {
        report_illegal_name("DeleteFile", name);
        return 0;
    }
    const std::string path = host_path(name);
    if (path.empty()) return 0;
    std::error_code error;
    // Files only: a folder is not deleted by this call.
    if (std::filesystem::is_directory(std::filesystem::symlink_status(path, error))) return 0;
    return std::filesystem::remove(path, error) ? 1 : 0;
}

}  // namespace mirvo::fs
