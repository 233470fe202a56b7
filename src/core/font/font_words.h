// Word lists of font descriptions ("BOLD ITALIC", "DISABLE_AUTOKERN;..."): words
// are separated by blanks, commas or semicolons.
#pragma once

#include <cstring>
#include <string_view>

namespace mirvo::font {

inline bool has_word(const char* list, std::string_view word) {
    if (list == nullptr || word.empty()) return false;
    const std::string_view text(list);
    auto separator = [](char c) { return c == ' ' || c == '\t' || c == ',' || c == ';'; };
    for (size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
        const bool starts = at == 0 || separator(text[at - 1]);
        const size_t end = at + word.size();
        if (starts && (end == text.size() || separator(text[end]))) return true;
    }
    return false;
}

}  // namespace mirvo::font
