// Resource release at shutdown: the bitmap table; sounds release theirs in
// sounds.cpp, fonts in the font manager.
#include "resources/resource_release.h"

#include "resources/bitmap_manager.h"

namespace mirvo::resources {

void release_all_bitmaps() { release_bitmap_table(); }

}  // namespace mirvo::resources
