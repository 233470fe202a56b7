// "ListResourceUsage": every bitmap, sound and font with its memory, the totals,
// and the largest resources first.
#pragma once

namespace mirvo::services {

void list_resource_usage();

}  // namespace mirvo::services
