#include "font/text_format.h"

#include <cstdio>
#include <cstring>

namespace mirvo::font {

namespace {

// Copies at most kTextBufferSize - 1 bytes of `text` and ends them, as vsnprintf
// would for a format that prints the text unchanged; the length kept.
int32_t copy_text(char (&buffer)[kTextBufferSize], const char* text) {
    const size_t length = strnlen(text, kTextBufferSize - 1);
    std::memcpy(buffer, text, length);
    buffer[length] = 0;
    return static_cast<int32_t>(length);
}

}  // namespace

int32_t format_text(char (&buffer)[kTextBufferSize], const char* format, va_list args) {
    buffer[0] = 0;
    if (format == nullptr) return 0;
    // The common forms skip the C library's formatting: a lone "%s" of a string, and
    // a format with no conversion at all.
    if (format[0] == '%' && format[1] == 's' && format[2] == 0) {
        va_list copy;
        va_copy(copy, args);
        const char* text = va_arg(copy, const char*);
        va_end(copy);
        if (text != nullptr) return copy_text(buffer, text);
    } else if (std::strchr(format, '%') == nullptr) {
        return copy_text(buffer, format);
    }
    const int written = std::vsnprintf(buffer, sizeof buffer, format, args);
    if (written < 0) {  // an encoding error: nothing to draw
        buffer[0] = 0;
        return 0;
    }
    return written < kTextBufferSize ? written : kTextBufferSize - 1;
}

}  // namespace mirvo::font
