// Resource release at shutdown. Until the bitmap, sound and font tables exist
// there is nothing to release.
#include "resources/resource_release.h"

namespace mirvo::resources {

void release_all_bitmaps() {}
void release_all_sounds() {}
void release_all_fonts() {}

}  // namespace mirvo::resources
