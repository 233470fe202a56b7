// Drawing helpers of the console and the overlays.
#include "console/overlay_draw.h"

#include "font/text.h"
#include "runtime/interface_table.h"

namespace mirvo::console {

void set_colour(float red, float green, float blue) {
    runtime::interface_table()->SetColor(red, green, blue);
}

void draw_text(Font* font, float x, float y, const std::string& text) {
    if (font == nullptr || text.empty()) return;
    // Passing the text through "%s" keeps a percent sign in it from being read as a format.
    font::DrawText(font, x, y, "%s", text.c_str());
}

float text_width(Font* font, const std::string& text) {
    if (font == nullptr || text.empty()) return 0.0f;
    // It returns zero without a font or text, matching draw_text drawing nothing.
    return font::GetTextWidth(font, "%s", text.c_str());
}

int32_t line_height(Font* font) {
    return font != nullptr && font->line_height > 0 ? font->line_height : 16;
}

std::string escape_bars(const std::string& text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        escaped += c;
        // Example: "a|b" becomes "a||b".
        if (c == '|') escaped += '|';
    }
    return escaped;
}

}  // namespace mirvo::console
