// The executable's folder and the user's and machine's folders (XDG rules).
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "host/linux/linux_host.h"

namespace mirvo::host {

namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::string without_trailing_slash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// A path below the home folder; a home of "/" adds no second slash. Without a
// home there is no such path (it must not land at the top of the file system).
std::string under(const std::string& home, const std::string& rest) {
    if (home.empty()) return {};
    return (home == "/" ? std::string() : home) + rest;
}

bool is_absolute(const std::string& path) {
    return !path.empty() && path.front() == '/';
}

bool is_folder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string home_folder() {
    std::string home = environment("HOME");
    if (home.empty()) {
        if (const passwd* entry = getpwuid(getuid());
            entry != nullptr && entry->pw_dir != nullptr) {
            home = entry->pw_dir;
        }
    }
    return without_trailing_slash(home);
}

// An XDG variable holds an absolute path; a relative one is ignored.
std::string xdg_folder(const char* variable, const std::string& fallback) {
    const std::string value = environment(variable);
    return without_trailing_slash(is_absolute(value) ? value : fallback);
}

std::string first_data_folder() {
    const std::string list = environment("XDG_DATA_DIRS");
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        const std::string entry = list.substr(start, end - start);
        if (is_absolute(entry)) return without_trailing_slash(entry);
        start = end + 1;
    }
    return "/usr/local/share";
}

// The value of one line of user-dirs.dirs, a shell fragment written by
// xdg-user-dirs: NAME="$HOME/Folder" or NAME="/absolute/folder". Empty when the
// line is not an assignment to the name or its value is not one of these forms.
std::string user_dir_value(const std::string& line, const std::string& name,
                           const std::string& home) {
    size_t pos = line.find_first_not_of(" \t");
    if (pos == std::string::npos || line.compare(pos, name.size(), name) != 0) return "";
    pos += name.size();
    if (pos >= line.size() || line[pos] != '=') return "";
    ++pos;

    std::string value;
    const bool quoted = pos < line.size() && line[pos] == '"';
    if (quoted) ++pos;
    for (; pos < line.size(); ++pos) {
        const char c = line[pos];
        if (quoted ? c == '"' : (c == ' ' || c == '\t' || c == '#')) break;
        if (c == '\\' && pos + 1 < line.size()) {
            value += line[++pos];
        } else {
            value += c;
        }
    }
    const std::string home_variable = "$HOME";
    if (value.compare(0, home_variable.size(), home_variable) == 0 &&
        (value.size() == home_variable.size() || value[home_variable.size()] == '/')) {
        const std::string rest = value.substr(home_variable.size());
        return rest.empty() ? home : under(home, rest);
    }
    return is_absolute(value) ? value : "";
}

struct UserDirs {
    std::string documents;
    std::string desktop;
};

UserDirs read_user_dirs(const std::string& home) {
    UserDirs dirs;
    const std::string config = xdg_folder("XDG_CONFIG_HOME", under(home, "/.config"));
    if (config.empty()) return dirs;
    std::ifstream file(config + "/user-dirs.dirs");
    std::string line;
    // Later assignments win, as when the shell reads the file.
    while (std::getline(file, line)) {
        if (std::string value = user_dir_value(line, "XDG_DOCUMENTS_DIR", home); !value.empty()) {
            dirs.documents = value;
        }
        if (std::string value = user_dir_value(line, "XDG_DESKTOP_DIR", home); !value.empty()) {
            dirs.desktop = value;
        }
    }
    return dirs;
}

// xdg-user-dirs points a folder the user removed at the home folder itself; that
// and a folder that does not exist both mean there is none.
std::string existing_user_folder(const std::string& configured, const std::string& fallback,
                                 const std::string& home) {
    const std::string folder = without_trailing_slash(configured.empty() ? fallback : configured);
    if (folder == home || !is_folder(folder)) return "";
    return folder;
}

}  // namespace

SystemFolders LinuxHost::system_folders() {
    const std::string home = home_folder();
    if (home.empty() && !is_absolute(environment("XDG_DATA_HOME"))) {
        static bool told = false;
        if (!told)
            std::fprintf(stderr,
                         "mirvo: HOME is not set and the user has no password entry: there is no user "
                         "folder, so nothing is saved and no log is written (set HOME or XDG_DATA_HOME)\n");
        told = true;
    }
    const UserDirs user_dirs = read_user_dirs(home);
    SystemFolders folders;
    folders.roaming_data = xdg_folder("XDG_DATA_HOME", under(home, "/.local/share"));
    folders.common_data = first_data_folder();
    folders.documents = existing_user_folder(user_dirs.documents, under(home, "/Documents"), home);
    folders.desktop = existing_user_folder(user_dirs.desktop, under(home, "/Desktop"), home);
    return folders;
}

}  // namespace mirvo::host
