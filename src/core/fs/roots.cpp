// Root folders of the virtual file system and the mapping of prefixed names.
#include "fs/roots.h"

#include <filesystem>
#include <system_error>

#include "host/host.h"
#include "runtime/core_state.h"

namespace mirvo::fs {

namespace {
std::string g_user_root;
std::string g_resource_root;

std::string without_trailing_slash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}
}  // namespace

void build_roots() {
    host::Host& host = host::current();
    const runtime::CoreState& core = runtime::core();
    host::SystemFolders folders = host.system_folders();
    std::string developer = core.developer_folder.empty() ? "Zelvik" : core.developer_folder;
    std::string program = core.program_folder.empty() ? "unknown" : core.program_folder;
    g_user_root = folders.roaming_data.empty()
                      ? std::string()
                      : without_trailing_slash(folders.roaming_data) + "/" + developer + "/" + program;
    g_resource_root = without_trailing_slash(host.executable_folder());
}

std::string user_root() { return g_user_root; }
std::string resource_root() { return g_resource_root; }

std::string host_path(const std::string& virtual_name) {
    size_t marker = virtual_name.find("://");
    if (marker == std::string::npos || marker >= 16) return {};
    std::string word = virtual_name.substr(0, marker);
    std::string rest = virtual_name.substr(marker + 3);
    if (word == "res") return g_resource_root + "/" + rest;
    if (word == "user") return g_user_root + "/" + rest;
    return {};
}

void create_folders(const std::string& virtual_folder) {
    std::string path = host_path(virtual_folder);
    if (path.empty()) return;
    std::error_code error;
    std::filesystem::create_directories(path, error);
}

}  // namespace mirvo::fs
