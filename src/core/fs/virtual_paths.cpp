// Virtual names: the prefix test, the legal-name rule and the path text services.
#include "fs/virtual_paths.h"

#include <cstring>

#include "mirvo/levels.h"
#include "runtime/log.h"

namespace mirvo::fs {

namespace {
// The same limit backs both tests: has_prefix needs "://" to start before index 16, and legal_name
// refuses a word of 16 or more characters before the first ':'.
constexpr size_t kPrefixLimit = 16;
}  // namespace

bool has_prefix(std::string_view name) {
    size_t marker = name.find("://");
    return marker != std::string_view::npos && marker < kPrefixLimit;
}

bool has_prefix(const char* name) {
    return name != nullptr && has_prefix(std::string_view(name));
}

bool legal_name(const char* name) {
    if (name == nullptr || name[0] == '/') return false;
    std::string_view text(name);
    if (size_t colon = text.find(':'); colon != std::string_view::npos) {
        std::string_view word = text.substr(0, colon);
        if (word.size() >= kPrefixLimit) return false;
        if (word != "res" && word != "user" && word != "http" && word != "https") return false;
    }
    return text.find("..") == std::string_view::npos && text.find('\\') == std::string_view::npos;
}

void report_illegal_name(const char* operation, const char* name) {
    runtime::Popup(MV_LEVEL_WARNING,
                   "mv->%s: Illegal file name '%s'.\nValid name can start with either res://, "
                   "user://, or relative path like ('ui/'). It must not contain other characters "
                   "than alphanumerocal and / - _ characters.",
                   operation, name != nullptr ? name : "(null)");
}

std::string prefix_word(std::string_view name) {
    size_t marker = name.find("://");
    // Unlike has_prefix, a marker starting exactly at index 16 is still accepted here.
    if (marker == std::string_view::npos || marker > kPrefixLimit) return {};
    return std::string(name.substr(0, marker));
}

std::string folder_part(std::string_view path) {
    size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

// For "a/b/../c", "/../" is found at 3 and the segment starts after the '/' at 1, so the pair is
// "b/../" and the result is "a/c". A leading "/../" has start 0, so only those four characters go.
std::string collapse_up_references(std::string path) {
    for (;;) {
        size_t up = path.find("/../");
        if (up == std::string::npos) return path;
        size_t start = up == 0 ? std::string::npos : path.rfind('/', up - 1);
        start = start == std::string::npos ? 0 : start + 1;
        const std::string pair = path.substr(start, up + 4 - start);
        for (size_t at = path.find(pair); at != std::string::npos; at = path.find(pair, at))
            path.erase(at, pair.size());
    }
}

std::string normalise_host_path(std::string path) {
    for (char& c : path)
        if (c == '\\') c = '/';
    // Only a whole ".." segment goes up; a folder named "..x" is kept.
    auto find_up = [&path] {
        for (size_t at = path.find("/.."); at != std::string::npos; at = path.find("/..", at + 1))
            if (at + 3 == path.size() || path[at + 3] == '/') return at;
        return std::string::npos;
    };
    // For "C:\a\b\..\c", the slashes are turned first, then "/.." is found at 6 with the previous
    // '/' at 4. Erasing 5 characters from 4 leaves "C:/a/c". A "/.." at index 0 erases just those
    // three characters.
    for (size_t up = find_up(); up != std::string::npos; up = find_up()) {
        size_t start = up == 0 ? std::string::npos : path.rfind('/', up - 1);
        if (start == std::string::npos) start = 0;
        path.erase(start, up + 3 - start);
    }
    return path;
}

}  // namespace mirvo::fs
