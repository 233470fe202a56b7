// Resource release at shutdown: the bitmap table; sounds release theirs in
// sounds.cpp; fonts arrive with their manager.
#include "resources/resource_release.h"

#include "resources/bitmap_manager.h"

namespace mirvo::resources {

void release_all_bitmaps() { release_bitmap_table(); }
void release_all_fonts() {}

}  // namespace mirvo::resources
