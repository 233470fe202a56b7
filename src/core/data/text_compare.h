// Comparisons of texts that ignore the letter case of ASCII letters, as file names
// and element names are compared by Dataman.
#pragma once

#include <cstring>
#include <string>

namespace mirvo::data {

inline char lower_ascii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline bool equals_ignoring_case(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (lower_ascii(*a) != lower_ascii(*b)) return false;
    return *a == *b;
}

inline bool ends_with_ignoring_case(const std::string& text, const char* suffix) {
    size_t length = std::strlen(suffix);
    return text.size() >= length &&
           equals_ignoring_case(text.c_str() + text.size() - length, suffix);
}

}  // namespace mirvo::data
