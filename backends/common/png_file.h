// Writes a picture as an 8-bit RGBA PNG through the core's file functions.
#pragma once

#include <cstdint>
#include <string>

#include "mirvo/mirvo.h"

namespace mirvo::backend {

// `pixels` hold width x height pixels, 0xAARRGGBB. A missing folder of `name` is
// made. On failure, says why in `failure`.
bool write_png_file(MirvoInterface* core, const char* name, const uint32_t* pixels, int32_t width,
                    int32_t height, std::string& failure);

}  // namespace mirvo::backend
