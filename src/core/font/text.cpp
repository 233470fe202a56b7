// Placeholder until text layout is built: drawing and measuring log and do nothing.
#include "font/text.h"

#include "runtime/log.h"

namespace mirvo::font {

namespace {
void not_available(const char* what) {
    runtime::Log(MV_LEVEL_WARNING, "Text is not available yet (%s).", what);
}
}  // namespace

float DrawText(Font* /*font*/, float /*x*/, float /*y*/, const char* /*format*/, ...) {
    not_available("DrawText");
    return 0.0f;
}

void DrawQuad(Bitmap* /*bitmap*/, const Vertex* /*vertices*/) { not_available("DrawQuad"); }

void GetTextSize(Font* /*font*/, float* width, float* height, const char* /*format*/, ...) {
    not_available("GetTextSize");
    if (width != nullptr) *width = 0.0f;
    if (height != nullptr) *height = 0.0f;
}

float GetTextWidth(Font* /*font*/, const char* /*format*/, ...) {
    not_available("GetTextWidth");
    return 0.0f;
}

float GetTextHeight(Font* /*font*/, const char* /*format*/, ...) {
    not_available("GetTextHeight");
    return 0.0f;
}

}  // namespace mirvo::font
