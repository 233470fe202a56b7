// The warning for a resource that cannot be loaded, shared by the bitmap, sound
// and font managers so the three say it alike.
#include "resources/asset_warning.h"

#include <cstdio>
#include <cstring>

#include "fs/open_files.h"
#include "fs/roots.h"
#include "fs/search_paths.h"
#include "mirvo/levels.h"
#include "runtime/core_state.h"
#include "runtime/log.h"

namespace mirvo::resources {

namespace {

std::string listed(const std::vector<std::string>& items) {
    std::string text;
    // Joins the items with ", "; an empty list gives an empty string.
    for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
    return text;
}

// "user://, res:// (/games/mine/)": where relative names are looked for.
std::string search_path_list() {
    std::string text;
    for (const std::string& path : fs::search_paths()) {
        // Each path is followed by its host folder in parentheses when host_path gives one.
        text += (text.empty() ? "" : ", ") + path;
        const std::string host = fs::host_path(path);
        if (!host.empty()) text += " (" + host + ")";
    }
    return text.empty() ? std::string("no search paths") : text;
}

// A name containing "://" is treated as rooted, so it is not looked up along the search paths.
bool prefixed(const std::string& name) { return name.find("://") != std::string::npos; }

}  // namespace

bool asset_file_opens(const std::string& path) {
    // Only whether the file opens matters: it is closed at once without being read.
    FileHandle* file = fs::OpenFile(path.c_str(), "rb");
    if (file == nullptr) return false;
    fs::CloseFile(file);
    return true;
}

bool looks_like_sound_file(const std::string& path) {
    FileHandle* file = fs::OpenFile(path.c_str(), "rb");
    if (file == nullptr) return false;
    unsigned char head[12] = {};
    const int32_t got = fs::ReadFile(head, sizeof head, file);
    fs::CloseFile(file);
    // Each form needs enough bytes read for its own test: 12 for RIFF/WAVE (bytes 0–3 and 8–11), 4
    // for Ogg, and 3 for an ID3 tag. A shorter file fails every test it is too short for.
    if (got >= 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0) return true;
    if (got >= 4 && std::memcmp(head, "OggS", 4) == 0) return true;
    if (got >= 3 && std::memcmp(head, "ID3", 3) == 0) return true;
    // The first byte is 0xFF and the top three bits of the second byte are set.
    return got >= 2 && head[0] == 0xFF && (head[1] & 0xE0) == 0xE0;  // an MPEG frame
}

void warn_unloaded_asset(const char* kind, const char* name, const std::vector<std::string>& tried,
                         const std::string& unreadable) {
    std::string found;
    // `found` is the first tried path that opens; every tried path is opened again here,
    // regardless of what the caller already knew.
    for (const std::string& path : tried)
        if (asset_file_opens(path)) {
            found = path;
            break;
        }
    bool relative = false;
    // A single tried name without a "://" prefix is enough to add the search path list.
    for (const std::string& path : tried) relative = relative || !prefixed(path);
    std::string line = std::string(kind) + " '" + (name != nullptr ? name : "") + "' cannot be loaded: ";
    // No tried file opens, so the line reports a missing file; otherwise the file exists and
    // `unreadable` gives the reason it failed.
    if (found.empty()) {
        line += "no such file; tried " + listed(tried);
        if (relative) line += " along the search paths " + search_path_list();
        line += ". Check the name's spelling and folder.";
    } else {
        // The file on disk, for a relative name the first search path that holds it.
        const char* located = prefixed(found) ? found.c_str() : fs::locate_in_search_paths(found.c_str(), true);
        const std::string host = located != nullptr ? fs::host_path(located) : std::string();
        line += found + (host.empty() || host == found ? "" : " (" + host + ")") + " is " + unreadable +
                " (tried " + listed(tried) + ").";
    }
    runtime::Log(MV_LEVEL_WARNING, "%s", line.c_str());
    // The warning is always logged; developer mode adds the same line on standard error.
    if (runtime::core().boot.developer_mode) std::fprintf(stderr, "mirvo: %s\n", line.c_str());
}

}  // namespace mirvo::resources
