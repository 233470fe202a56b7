// The game folder and the engine's own folders.
#include "host/linux/game_folder.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "host/linux/linux_host.h"

namespace mirvo::host {

namespace {

std::string folder_of(const std::string& path) {
    return path.substr(0, path.rfind('/') + 1);
}

// The folder made absolute with its own links resolved; the file name itself (a
// link to the executable) is kept out of the resolution.
std::string absolute_folder(const std::string& folder) {
    char resolved[PATH_MAX];
    if (realpath(folder.empty() ? "." : folder.c_str(), resolved) == nullptr) return {};
    std::string result = resolved;
    if (result.back() != '/') result += '/';
    return result;
}

bool is_executable_file(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string real_executable_folder() {
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) return "./";  // no /proc: the working folder is the best guess
        if (static_cast<size_t>(length) < buffer.size())
            return folder_of(std::string(buffer.data(), static_cast<size_t>(length)));
        buffer.resize(buffer.size() * 2);
    }
}

std::string started_from_folder(const char* argv0) {
    if (argv0 == nullptr || argv0[0] == '\0') return real_executable_folder();
    const std::string name = argv0;
    std::string found;
    if (name.find('/') != std::string::npos) {
        found = absolute_folder(folder_of(name));
    } else if (const char* path = getenv("PATH")) {
        // The shell found a bare name along PATH; so do we, in the same order.
        const std::string folders = path;
        size_t start = 0;
        while (found.empty() && start <= folders.size()) {
            size_t end = folders.find(':', start);
            if (end == std::string::npos) end = folders.size();
            // An empty entry is the working folder.
            const std::string folder = end > start ? folders.substr(start, end - start) : std::string(".");
            std::string candidate = folder;
            candidate.append("/").append(name);
            if (is_executable_file(candidate)) found = absolute_folder(folder);
            start = end + 1;
        }
    }
    return found.empty() ? real_executable_folder() : found;
}

std::string LinuxHost::game_folder() {
    return game_folder_.empty() ? real_executable_folder() : game_folder_;
}

std::vector<std::string> LinuxHost::engine_library_folders() {
    const std::string engine = real_executable_folder();
    std::vector<std::string> folders(2, engine);
    folders[0].append("core/");
    folders[1].append("../lib/mirvo/core/");
    return folders;
}

}  // namespace mirvo::host
