// FindFiles over the search paths: for each search path with a folder, the entries
// of that folder's package, then the files on disk. A name found in several places
// is listed once per place. Disk folders are listed in name order, so the result
// does not depend on the order the file system keeps.
#include "fs/file_search.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "fs/pak_opener.h"
#include "fs/roots.h"
#include "fs/search_paths.h"
#include "fs/virtual_paths.h"
#include "mirvo/levels.h"
#include "runtime/log.h"

namespace mirvo::fs {

namespace {

namespace stdfs = std::filesystem;

// The longest host folder searched.
constexpr size_t kHostFolderLimit = 259;

std::string_view last_part(std::string_view name) {
    const size_t slash = name.rfind('/');
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

std::string joined(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "/" + name;
}

// Package entries under `inside` (the search path's folders below the package's
// own, then the searched folder), named relative to the search path.
void add_package_entries(const std::string& package_path, const std::string& below_package,
                         const std::string& folder, std::string_view wildcard, bool recurse,
                         std::vector<std::string>& found) {
    const std::string inside = below_package + (folder.empty() ? "" : folder + "/");
    for (const std::string& entry : package_entry_names(package_path)) {
        if (entry.compare(0, inside.size(), inside) != 0) continue;
        const std::string_view rest = std::string_view(entry).substr(inside.size());
        if (rest.empty() || (!recurse && rest.find('/') != std::string_view::npos)) continue;
        if (!wildcard_matches(wildcard, last_part(rest))) continue;
        found.push_back(entry.substr(below_package.size()));
    }
}

// Files of a host folder that match, named `folder`/file; sub-folders whose names do
// not begin with '.' are searched too when asked. Links to folders are not
// followed, so a link back up cannot make the search endless.
void add_disk_files(const stdfs::path& host_folder, const std::string& folder,
                    std::string_view wildcard, bool recurse, std::vector<std::string>& found) {
    std::error_code error;
    std::vector<stdfs::directory_entry> entries;
    for (stdfs::directory_iterator it(host_folder, error), end; !error && it != end;
         it.increment(error))
        entries.push_back(*it);
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return a.path().filename() < b.path().filename();
    });
    for (const stdfs::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file(error)) {
            if (wildcard_matches(wildcard, name)) found.push_back(joined(folder, name));
        } else if (recurse && name.front() != '.' && entry.is_directory(error) &&
                   !entry.is_symlink(error)) {
            add_disk_files(entry.path(), joined(folder, name), wildcard, recurse, found);
        }
    }
}

// Hands the names to the caller's record as C strings it frees with FreeFoundFiles.
void fill(FoundFiles* result, const std::vector<std::string>& found) {
    if (found.empty()) return;
    auto** names = static_cast<char**>(std::calloc(found.size(), sizeof(char*)));
    if (names == nullptr) return;
    for (size_t i = 0; i < found.size(); ++i) {
        names[i] = static_cast<char*>(std::malloc(found[i].size() + 1));
        if (names[i] == nullptr) {
            result->names = names;
            result->count = static_cast<int32_t>(i);
            return;
        }
        std::memcpy(names[i], found[i].c_str(), found[i].size() + 1);
    }
    result->names = names;
    result->count = static_cast<int32_t>(found.size());
}

}  // namespace

bool wildcard_matches(std::string_view wildcard, std::string_view name) {
    if (wildcard == "*" || wildcard == "*.*") return true;
    if (wildcard.substr(0, 2) != "*.") return false;
    const std::string_view ending = wildcard.substr(1);  // the dot and the extension
    if (ending.size() < 2) return false;                 // "*." names no extension
    return name.size() > ending.size() &&
           name.compare(name.size() - ending.size(), ending.size(), ending) == 0;
}

bool8 FindFiles(FoundFiles* result, const char* folder, const char* wildcard, bool8 recurse) {
    if (result == nullptr) return 0;
    result->names = nullptr;
    result->count = 0;
    if (folder == nullptr || wildcard == nullptr) return 0;

    const bool prefixed = has_prefix(folder);
    const std::string word = prefixed ? prefix_word(folder) : std::string();
    if (prefixed && word != "res") {
        runtime::Popup(MV_LEVEL_WARNING,
                       "MVFS_FindFiles should be passed only res:// paths or paths without prefix. "
                       "'%s://' not permitted. Returning 0 files.\n",
                       word.c_str());
        return 0;
    }
    if (prefixed && recurse) {
        runtime::Popup(MV_LEVEL_WARNING,
                       "FindFiles subdir recursing is not implemented yet for external files. "
                       "Forcing parm recurse_subdirs to false.\n");
        recurse = 0;
    }
    // "*" is let through too: it is one of the two wildcards that match every name.
    if (std::strncmp(wildcard, "*.", 2) != 0 && std::strcmp(wildcard, "*") != 0) {
        runtime::Popup(MV_LEVEL_WARNING,
                       "FindFiles wildcard '%s' is not implemented yet for file paks. Please use "
                       "simple wildcards like '*.ogg'\n",
                       wildcard);
        return 0;
    }
    if (prefixed) {
        runtime::Popup(MV_LEVEL_WARNING, "FindFiles with prefixes is not implemented yet.'\n");
        return 0;
    }

    // A leading "/" or "./" names the search path's own folder: dropped, so that the
    // names found carry neither and package entries match as disk files do.
    std::string_view relative_view = folder;
    while (relative_view.starts_with("./") || relative_view.starts_with("/"))
        relative_view.remove_prefix(relative_view.front() == '.' ? 2 : 1);
    if (relative_view == ".") relative_view = {};
    std::string relative(relative_view);
    while (!relative.empty() && relative.back() == '/') relative.pop_back();
    // The rule OpenFile applies: no ".." climbs out of the search paths' folders.
    if (!legal_name(relative.c_str())) {
        report_illegal_name("FindFiles", folder);
        return 0;
    }

    std::vector<std::string> found;
    for (const std::string& search_path : search_paths()) {
        const size_t marker = search_path.find("://");
        if (marker == std::string::npos) continue;
        const size_t folder_start = marker + 3;
        const size_t slash = search_path.find('/', folder_start);
        if (slash == std::string::npos || slash == folder_start) continue;  // no folder
        const std::string package_path = search_path.substr(0, slash) + ".pak";
        add_package_entries(package_path, search_path.substr(slash + 1), relative, wildcard,
                            recurse != 0, found);

        const std::string host_folder = host_path(search_path + relative);
        if (host_folder.empty() || host_folder.size() > kHostFolderLimit) continue;
        add_disk_files(host_folder, relative, wildcard, recurse != 0, found);
    }
    fill(result, found);
    return result->count > 0 ? 1 : 0;
}

void FreeFoundFiles(FoundFiles* files) {
    if (files == nullptr || files->count == 0) return;
    for (int32_t i = 0; i < files->count; ++i) std::free(files->names[i]);
    std::free(static_cast<void*>(files->names));
    files->names = nullptr;
    files->count = 0;
}

}  // namespace mirvo::fs
