// GetTextSize, GetTextWidth and GetTextHeight: the formatted text laid out against
// the wrap width in the font's own units, then scaled by the text scale.
#include <algorithm>

#include "font/text.h"
#include "font/text_format.h"
#include "font/text_layout.h"
#include "font/text_state.h"
#include "font/utf8_decode.h"

namespace mirvo::font {

namespace {

// The measuring slots' working copy, apart from DrawText's.
struct MeasureWork {
    char text[kTextBufferSize];
    uint32_t code_points[kTextBufferSize];
    const Glyph* glyphs[kTextBufferSize];
    LineTable lines;
};

// Measures into the text state; false when the font measures nothing (null, or no
// height), which leaves the state as it was.
bool measure(Font* font, const char* format, va_list args) {
    if (font == nullptr || font->height < 1) return false;
    thread_local MeasureWork work;
    const int32_t length = format_text(work.text, format, args);
    if (length == 0 || font->glyphs == nullptr) {
        set_measured_size(0.0f, 0.0f);
        return true;
    }
    const int32_t limit = wrap_limit(text_state().wrap_width, font->scale);
    const auto* bytes = reinterpret_cast<const uint8_t*>(work.text);
    if (font->utf8) {
        const int32_t count = decode_utf8_glyphs(font, bytes, length, work.code_points, work.glyphs);
        layout_utf8(work.code_points, work.glyphs, count, font, limit, kUtf8MeasureLines, work.lines);
    } else {
        layout_single_byte(bytes, length, font, limit, kSingleByteMeasureLines, work.lines);
    }
    const TextState& state = text_state();
    const float scale = font->scale;
    const auto lines = static_cast<float>(std::max(work.lines.count, 1));
    const auto tallest = static_cast<float>(std::max(font->height, font->line_height));
    const float width = state.scale_x * scale * static_cast<float>(work.lines.widest());
    const float height = state.scale_y * scale *
                         ((static_cast<float>(font->line_height) * (lines - 1.0f)) / scale +
                          tallest / scale);
    set_measured_size(width, height);
    return true;
}

}  // namespace

void GetTextSize(Font* font, float* width, float* height, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const bool measured = measure(font, format, args);
    va_end(args);
    if (!measured) return;
    if (width != nullptr) *width = text_state().measured_width;
    if (height != nullptr) *height = text_state().measured_height;
}

float GetTextWidth(Font* font, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const bool measured = measure(font, format, args);
    va_end(args);
    return measured ? text_state().measured_width : 0.0f;
}

float GetTextHeight(Font* font, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const bool measured = measure(font, format, args);
    va_end(args);
    return measured ? text_state().measured_height : 0.0f;
}

}  // namespace mirvo::font
