// Platform information. The record is filled when platform identification is
// built; until then nothing reads it.
#include "platform/platform_info.h"

namespace mirvo::platform {

void fill_platform_information() {}

}  // namespace mirvo::platform
