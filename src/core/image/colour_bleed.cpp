// Colour bleed into transparent pixels.
#include "image/colour_bleed.h"

#include <cstddef>

namespace mirvo::image {

namespace {
constexpr uint32_t kAlpha = 0xFF000000u;  // the fourth byte, in either order
}

// Changes pixels in place in one pass. A pixel filled earlier in the pass keeps alpha 0, so it
// never counts as visible for later neighbours: colour spreads only one pixel from visible ones.
int32_t colour_bleed(Bitmap* bitmap) {
    if (bitmap == nullptr || bitmap->pixels == nullptr || !(bitmap->flags & MV_BITMAP_HAS_ALPHA)) return 0;
    const int width = bitmap->pixel_width, height = bitmap->pixel_height;
    if (width <= 0 || height <= 0) return 0;
    uint32_t* pixels = bitmap->pixels;
    int32_t changed = 0;
    auto visible = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < width && y < height && (pixels[size_t(y) * width + x] & kAlpha) != 0;
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint32_t& pixel = pixels[size_t(y) * width + x];
            if (pixel & kAlpha) continue;
            uint32_t colour = pixel;
            const int neighbours[4][2] = {{x, y - 1}, {x + 1, y}, {x, y + 1}, {x - 1, y}};
            for (const auto& n : neighbours)
                if (visible(n[0], n[1])) colour = pixels[size_t(n[1]) * width + n[0]] & ~kAlpha;
            // Only a real change counts. A transparent pixel that already holds that colour is not
            // counted.
            if (colour != pixel) {
                pixel = colour;
                ++changed;
            }
        }
    }
    return changed;
}

}  // namespace mirvo::image
