// Feature names are whole tokens separated by space, comma or semicolon; the
// comparison is case-sensitive and every occurrence in a list is tried.
#include "runtime/features.h"

#include <cstring>

#include "runtime/core_state.h"

namespace mirvo::runtime {

namespace {
bool is_separator(char c) { return c == ' ' || c == ',' || c == ';'; }
}  // namespace

bool list_has_token(const char* list, const char* name) {
    if (list == nullptr || name == nullptr || *name == '\0') return false;
    size_t length = std::strlen(name);
    for (const char* hit = std::strstr(list, name); hit != nullptr; hit = std::strstr(hit + 1, name)) {
        bool left = hit == list || is_separator(hit[-1]);
        bool right = hit[length] == '\0' || is_separator(hit[length]);
        if (left && right) return true;
    }
    return false;
}

bool8 HasFeature(const char* name) {
    const CoreState& state = core();
    if (state.has_features && list_has_token(state.features.c_str(), name)) return 1;
    if (state.has_variant_features && list_has_token(state.variant_features.c_str(), name)) return 1;
    return 0;
}

}  // namespace mirvo::runtime
