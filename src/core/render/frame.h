// The frame driver: one frame of update and render under MAIN_LOOP.
#pragma once

#include <cstdint>

namespace mirvo::render {

void MVI_Frame(int32_t elapsed_ms);

}  // namespace mirvo::render
