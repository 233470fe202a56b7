// Placeholder until the font manager is built: every request logs and fails.
#include "font/font_manager.h"

#include "runtime/log.h"

namespace mirvo::font {

namespace {
void not_available(const char* what) {
    runtime::Log(MV_LEVEL_WARNING, "The font manager is not available yet (%s).", what);
}
}  // namespace

Font* GetFont(const char* /*name*/) {
    not_available("GetFont");
    return nullptr;
}

Font* LoadFont(const char* /*name*/) {
    not_available("LoadFont");
    return nullptr;
}

bool8 RecreateFontAtlas(Font* /*font*/) {
    not_available("RecreateFontAtlas");
    return 0;
}

void ReleaseFont(Font* /*font*/) { not_available("ReleaseFont"); }

Font* font_slots() { return nullptr; }
int32_t font_slots_used() { return 0; }
void release_all_fonts() {}

}  // namespace mirvo::font
