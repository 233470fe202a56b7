// Resource release at shutdown: the bitmap table now; sounds and fonts arrive with
// their managers.
#include "resources/resource_release.h"

#include "resources/bitmap_manager.h"

namespace mirvo::resources {

void release_all_bitmaps() { release_bitmap_table(); }
void release_all_sounds() {}
void release_all_fonts() {}

}  // namespace mirvo::resources
