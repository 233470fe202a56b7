// The five package lists of the configuration: entries with optional conditions on
// the program's size and features, each package added as a search path.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fs/get_path.h"
#include "fs/search_paths.h"
#include "mirvo/levels.h"
#include "runtime/boot_config.h"
#include "runtime/boot_config_state.h"
#include "runtime/core_state.h"
#include "runtime/features.h"
#include "runtime/log.h"

namespace mirvo::runtime {

// Built on first use and kept for the life of the process; apply_package_lists reads the five
// package lists from it, and apply_list stops at the first 32 entries of each.
BootConfigState& boot_state() {
    static BootConfigState state;
    return state;
}

namespace {

// One side of a size: "*" matches anything, otherwise a decimal integer.
struct Side {
    bool any;
    int32_t value;
};

// Leading spaces are skipped; strtol then reads only the leading digits, so "800x600" gives 800
// and text with no digits gives 0.
Side side_of(const char* text) {
    while (*text == ' ') ++text;
    return text[0] == '*' ? Side{true, 0} : Side{false, static_cast<int32_t>(std::strtol(text, nullptr, 10))};
}

// res_condition only ever passes "==", ">=" or "<=", so anything else falls through to the
// equality test.
bool compare(const Side& side, int32_t actual, const std::string& op) {
    if (side.any) return true;
    if (op == ">=") return actual >= side.value;
    if (op == "<=") return actual <= side.value;
    return actual == side.value;
}

// Skips the three letters of "res". For "res>=800x600" the operator is ">=" and the sides are 800
// and 600, so a 1024x768 program matches and 640x480 does not. "*" on a side matches any size.
// With no 'x' the height side is 0, which "==" matches only for a height of 0.
bool res_condition(const std::string& condition, int32_t width, int32_t height) {
    std::string rest = condition.substr(3);
    std::string op = "==";
    if (rest.rfind("==", 0) == 0 || rest.rfind(">=", 0) == 0 || rest.rfind("<=", 0) == 0) {
        op = rest.substr(0, 2);
        rest = rest.substr(2);
    } else if (rest.rfind("=", 0) == 0) {
        rest = rest.substr(1);
    } else if (rest.rfind(">", 0) == 0 || rest.rfind("<", 0) == 0) {
        Popup(MV_LEVEL_WARNING, "prog.xml: res comparison needs to be ==, >=, or <=. '%s' is not supported.",
              condition.c_str());
        // A strict ">" or "<" is warned about and then treated as ">=" or "<=", so "res>800" also
        // matches a width of exactly 800.
        op = rest.substr(0, 1) + "=";
        rest = rest.substr(1);
    }
    size_t x = rest.find('x');
    Side w = side_of(rest.c_str());
    Side h = x != std::string::npos ? side_of(rest.c_str() + x + 1) : Side{false, 0};
    return compare(w, width, op) && compare(h, height, op);
}

// Skips the ten letters of "resolution" and one optional '='. The match is exact but ignores
// orientation, so "resolution=600x800" also matches an 800x600 program.
bool resolution_condition(const std::string& condition, int32_t width, int32_t height) {
    std::string rest = condition.substr(10);
    if (!rest.empty() && rest[0] == '=') rest = rest.substr(1);
    int32_t w = static_cast<int32_t>(std::strtol(rest.c_str(), nullptr, 10));
    size_t x = rest.find('x');
    int32_t h = x != std::string::npos ? static_cast<int32_t>(std::strtol(rest.c_str() + x + 1, nullptr, 10)) : 0;
    return (w == width && h == height) || (w == height && h == width);
}

// Entries are comma separated. An entry "@condition:name" is used only while its condition holds.
// An entry with no colon, or with a condition longer than 63 characters, is skipped. Names shorter
// than two characters are dropped, which removes the empty entries left by ",," or a trailing
// comma.
void apply_list(const std::string& list, bool first) {
    if (list.size() >= 512) return;  // longer lists are ignored
    ProgramInterface* prog = program();
    size_t start = 0;
    for (int entries = 0; entries < 32 && start <= list.size(); ++entries) {
        size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        std::string entry = list.substr(start, end - start);
        start = end + 1;
        std::string name = entry;
        if (!entry.empty() && entry[0] == '@') {
            size_t colon = entry.find(':');
            if (colon == std::string::npos) continue;
            std::string condition = entry.substr(1, colon - 1);
            if (condition.size() > 63) continue;
            // Reads the bound program's size, so this needs bind_program to have succeeded first.
            if (!package_condition_holds(condition, prog->width, prog->height)) continue;
            name = entry.substr(colon + 1);
        }
        if (name.size() < 2) continue;
        fs::AddSearchPath(fs::GetPath(3, "%s/", name.c_str()), first ? 1 : 0);
    }
}

}  // namespace

// Any condition that starts with "open" holds. An unrecognised condition fails, so its entry is
// skipped rather than added.
bool package_condition_holds(const std::string& condition, int32_t width, int32_t height) {
    // "resolution" is tried before "res", which it begins with.
    if (condition.rfind("resolution", 0) == 0) return resolution_condition(condition, width, height);
    if (condition.rfind("res", 0) == 0) return res_condition(condition, width, height);
    if (condition.rfind("feature=", 0) == 0) return HasFeature(condition.c_str() + 8) != 0;
    if (condition.rfind("open", 0) == 0) return true;
    return false;
}

void apply_package_lists() {
    BootConfigState& state = boot_state();
    // Lists 0 to 3 are added with the flag 1. List 4 is added with 0, and only in developer mode.
    for (int list = 0; list < 4; ++list) apply_list(state.package_lists[list], true);
    if (core().boot.developer_mode) apply_list(state.package_lists[4], false);
}

}  // namespace mirvo::runtime
