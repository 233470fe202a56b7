// Releasing the resources still held at shutdown, in the core's fixed order.
#pragma once

namespace mirvo::resources {

void release_all_bitmaps();
void release_all_sounds();

}  // namespace mirvo::resources
