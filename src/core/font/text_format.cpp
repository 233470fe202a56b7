#include "font/text_format.h"

#include <cstdio>

namespace mirvo::font {

int32_t format_text(char (&buffer)[kTextBufferSize], const char* format, va_list args) {
    buffer[0] = 0;
    if (format == nullptr) return 0;
    const int written = std::vsnprintf(buffer, sizeof buffer, format, args);
    if (written < 0) {  // an encoding error: nothing to draw
        buffer[0] = 0;
        return 0;
    }
    return written < kTextBufferSize ? written : kTextBufferSize - 1;
}

}  // namespace mirvo::font
