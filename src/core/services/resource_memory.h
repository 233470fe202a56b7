// What the bitmaps, fonts and sounds hold in memory, for the memory estimates and
// the resource listing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mirvo/bitmap.h"
#include "mirvo/font.h"
#include "mirvo/sound.h"

namespace mirvo::services {

// Bytes of one resource, 4 a pixel: its pixels in system memory, the textures the
// renderer holds for it, and the pixels of what the renderer holds (texture sizes
// are rounded up by some renderers, pixel sizes are not).
struct ResourceMemory {
    int64_t system = 0;
    int64_t renderer = 0;
    int64_t renderer_pixels = 0;
    int32_t texture_width = 0;
    int32_t texture_height = 0;
};

// A bitmap with its frames and its atlas.
ResourceMemory bitmap_memory(const Bitmap& bitmap);
// A font's glyph images, or its atlas when it has one.
ResourceMemory font_memory(const Font& font);

// Sounds above this size are taken for music, which is streamed, and not counted.
constexpr int64_t kLargestCountedSound = 4194304;

// Snapshots of the tables, taken under their locks: each named entry with its
// table index.
struct BitmapFigures {
    int32_t index = 0;
    std::string name;
    int32_t width = 0, height = 0;
    int32_t ref_count = 0;
    ResourceMemory memory;
};
struct SoundFigures {
    int32_t index = 0;
    std::string name;
    int64_t bytes = 0;
};
struct FontFigures {
    int32_t index = 0;
    std::string name;
    ResourceMemory memory;
};
std::vector<BitmapFigures> bitmap_figures();
std::vector<SoundFigures> sound_figures();
std::vector<FontFigures> font_figures();

}  // namespace mirvo::services
