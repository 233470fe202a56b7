// The developer's information page: device, boot settings, program and system, in
// four columns across the top of the screen.
#pragma once

#include <cstdint>

namespace mirvo::console {

void draw_info_page();

// The platform's name for a platform code.
const char* platform_name(int32_t code);

}  // namespace mirvo::console
