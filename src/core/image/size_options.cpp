// Manifest size options.
#include "image/size_options.h"

#include <cstdlib>
#include <cstring>

#include "data/dataman.h"
#include "runtime/boot_config.h"
#include "runtime/log.h"

namespace mirvo::image {

int16_t pack_mode_of_name(const char* value) {
    // Null gives the same -1 as an unknown name, which apply_size_options ignores.
    if (value == nullptr) return -1;
    // The expand mode's name is compared with its trailing blank, as it has always
    // been written in manifests.
    if (std::strcmp(value, "PAD_EXPAND ") == 0) return 0;
    if (std::strcmp(value, "PAD_TRANSPARENT") == 0) return 2;
    if (std::strcmp(value, "NO_PADDING") == 0) return 3;
    return -1;
}

bool apply_size_options(Bitmap* bitmap, const char* name) {
    if (bitmap == nullptr) return false;
    // Set before the lookup, so the loaded pixel size is kept even when no manifest entry exists.
    bitmap->pixel_width = bitmap->width;
    bitmap->pixel_height = bitmap->height;
    const data::DatamanNode* entry = runtime::find_manifest_entry(name);
    if (entry == nullptr) return false;
    const char* w = data::GetParam(entry, "w");
    const char* h = data::GetParam(entry, "h");
    // A missing value gives 32; atoi turns a non-numeric one into 0.
    bitmap->width = w != nullptr ? std::atoi(w) : 32;
    bitmap->height = h != nullptr ? std::atoi(h) : 32;
    const char* mode = data::GetParam(entry, "pack_mode");
    // The drawn size taken above stays in place even when the entry names no pack mode.
    if (mode == nullptr) return false;
    runtime::Print("Using pack mode '%s'\n", mode);
    const int16_t value = pack_mode_of_name(mode);
    // An unknown name is still printed, but it leaves the bitmap's pack mode unchanged.
    if (value >= 0) bitmap->pack_mode = value;
    return std::strcmp(mode, "PAD_TRANSPARENT") == 0;
}

}  // namespace mirvo::image
