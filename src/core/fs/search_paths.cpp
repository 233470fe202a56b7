// The search-path list. Program threads read it while opening relative names, so it
// has a lock of its own; nothing is logged while that lock is held.
#include "fs/search_paths.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>

#include "fs/get_path.h"
#include "fs/open_files.h"
#include "fs/roots.h"
#include "fs/virtual_paths.h"
#include "mirvo/core_locks.h"
#include "mirvo/levels.h"
#include "runtime/log.h"
#include "services/core_locks.h"

namespace mirvo::fs {

namespace {

std::mutex g_mutex;
// Each text keeps its address while it is listed: GetSearchPath hands it out.
std::vector<std::unique_ptr<std::string>> g_paths;

constexpr int kRingSize = 16;
char g_locate_ring[kRingSize][kPathBufferSize];  // guarded by GET_PATH
int g_locate_index = 0;

// Forward slashes and a trailing '/'.
std::string as_search_path(const char* name) {
    std::string path = name;
    for (char& c : path)
        if (c == '\\') c = '/';
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

}  // namespace

void AddSearchPath(const char* name, bool8 first) {
    if (!has_prefix(name)) {
        runtime::Popup(MV_LEVEL_WARNING,
                       "mv->AddSearchPath ('%s'): path name needs to include file system target "
                       "prefix such as res:// or user://.",
                       name != nullptr ? name : "(null)");
        return;
    }
    const std::string path = as_search_path(name);
    // A search path is part of every name looked up along it: it must not lead out of
    // its root either.
    if (!legal_name(path.c_str())) {
        report_illegal_name("AddSearchPath", name);
        return;
    }

    bool duplicate = false;
    std::vector<std::string> listing;
    {
        std::lock_guard lock(g_mutex);
        for (auto it = g_paths.begin(); it != g_paths.end(); ++it) {
            if (**it == path) {
                g_paths.erase(it);
                duplicate = true;
                break;
            }
        }
        auto entry = std::make_unique<std::string>(path);
        if (first)
            g_paths.insert(g_paths.begin(), std::move(entry));
        else
            g_paths.push_back(std::move(entry));
        for (const auto& listed : g_paths) listing.push_back(*listed);
    }

    if (duplicate)
        runtime::Log(MV_LEVEL_WARNING, "Duplicate search path, removing the old one: '%s'",
                     path.c_str());
    runtime::Print("Adding search path '%s'.", path.c_str());
    for (size_t i = 0; i < listing.size(); ++i)
        runtime::Print("Search path priority #%d: '%s'.", static_cast<int>(i + 1),
                       listing[i].c_str());
}

void RemoveSearchPath(const char* name) {
    if (name == nullptr || name[0] == '\0') return;
    const std::string path = as_search_path(name);
    std::lock_guard lock(g_mutex);
    for (auto it = g_paths.begin(); it != g_paths.end(); ++it) {
        if (**it == path) {
            g_paths.erase(it);
            return;
        }
    }
}

const char* GetSearchPath(int32_t index) {
    std::lock_guard lock(g_mutex);
    if (index < 0 || static_cast<size_t>(index) >= g_paths.size()) return nullptr;
    return g_paths[static_cast<size_t>(index)]->c_str();
}

int32_t GetSearchPathCount() {
    std::lock_guard lock(g_mutex);
    return static_cast<int32_t>(g_paths.size());
}

std::vector<std::string> search_paths() {
    std::lock_guard lock(g_mutex);
    std::vector<std::string> copy;
    copy.reserve(g_paths.size());
    for (const auto& path : g_paths) copy.push_back(*path);
    return copy;
}

void clear_search_paths() {
    std::lock_guard lock(g_mutex);
    g_paths.clear();
}

void add_default_search_paths() {
    AddSearchPath(GetPath(3, "%s", ""), 1);
    AddSearchPath(GetPath(1, "%s", ""), 1);
}

const char* locate_in_search_paths(const char* name, bool must_exist) {
    if (name == nullptr) return nullptr;
    services::CoreLockGuard guard(MV_LOCK_GET_PATH);
    g_locate_index = (g_locate_index + 1) % kRingSize;
    char* buffer = g_locate_ring[g_locate_index];
    for (const std::string& path : search_paths()) {
        // A candidate that does not fit the buffer would name another file.
        if (path.size() + std::strlen(name) >= static_cast<size_t>(kPathBufferSize)) continue;
        std::snprintf(buffer, kPathBufferSize, "%s%s", path.c_str(), name);
        if (FileHandle* file = OpenFile(buffer, "rb")) {
            CloseFile(file);
            return buffer;
        }
        if (must_exist) continue;
        // Probe only where nothing exists yet: "wb" truncates, and the probe file is
        // deleted again.
        std::error_code error;
        const std::string host = host_path(buffer);
        if (host.empty() || std::filesystem::exists(std::filesystem::symlink_status(host, error)))
            continue;
        if (FileHandle* file = OpenFile(buffer, "wb")) {
            CloseFile(file);
            DeleteFile(buffer);
            return buffer;
        }
    }
    return nullptr;
}

std::string writable_host_path(const char* name) {
    if (!legal_name(name)) return {};
    if (has_prefix(name)) return host_path(name);
    const char* located = locate_in_search_paths(name, false);
    return located != nullptr ? host_path(located) : std::string();
}

}  // namespace mirvo::fs
