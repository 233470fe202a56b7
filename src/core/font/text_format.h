// Text for drawing and measuring comes as a printf-style format and its arguments,
// formatted into a buffer of 2048 bytes: at most 2047 characters survive.
#pragma once

#include <cstdarg>
#include <cstdint>

namespace mirvo::font {

constexpr int32_t kTextBufferSize = 2048;

// Formats into `buffer` and returns the length kept (0 for a null format); the text
// is always ended by a zero byte.
int32_t format_text(char (&buffer)[kTextBufferSize], const char* format, va_list args)
    __attribute__((format(printf, 2, 0)));

}  // namespace mirvo::font
