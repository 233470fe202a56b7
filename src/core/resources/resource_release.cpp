// Resource release at shutdown. Until the bitmap and font tables exist there is
// nothing of theirs to release; sounds release theirs in sounds.cpp.
#include "resources/resource_release.h"

namespace mirvo::resources {

void release_all_bitmaps() {}
void release_all_fonts() {}

}  // namespace mirvo::resources
