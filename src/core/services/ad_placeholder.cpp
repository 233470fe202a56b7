// The one advertisement placeholder area.
#include "services/ad_placeholder.h"

#include <optional>

namespace mirvo::services {

namespace {
// Empty means no area is shown, so show_ad replaces the one area rather than adding a second.
std::optional<AdArea> g_area;
}

void show_ad(const AdArea& area) { g_area = area; }
void hide_ad() { g_area.reset(); }
// The pointer lives until hide_ad empties the area; a later show_ad overwrites what it points at.
AdArea* shown_ad() { return g_area ? &*g_area : nullptr; }
bool showing_fullscreen_ad() { return g_area && g_area->close; }

}  // namespace mirvo::services
