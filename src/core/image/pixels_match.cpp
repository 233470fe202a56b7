// BitmapPixelsMatch.
#include "image/pixels_match.h"

#include <cstdint>
#include <cstdlib>

#include "runtime/log.h"

namespace mirvo::image {

bool BitmapPixelsMatch(const Bitmap* a, const Bitmap* b, float tolerance) {
    if (a == nullptr || b == nullptr || a->pixels == nullptr || b->pixels == nullptr) {
        runtime::Log(MV_LEVEL_WARNING, "BitmapPixelsMatch got bad parameters.");
        return false;
    }
    // The pixel sizes too: the drawn sizes may agree while the data does not.
    if (a->width != b->width || a->height != b->height || a->pixel_width != b->pixel_width ||
        a->pixel_height != b->pixel_height)
        return false;
    // No byte difference can reach 1, since 255 / 255.5 is below it. A tolerance of 1 or more
    // therefore always matches and the loop is skipped; an empty size matches as well.
    if (tolerance >= 1.0f || a->pixel_height <= 0 || a->pixel_width <= 0) return true;
    const size_t bytes = size_t(a->pixel_width) * size_t(a->pixel_height) * 4;
    const auto* pa = reinterpret_cast<const uint8_t*>(a->pixels);
    const auto* pb = reinterpret_cast<const uint8_t*>(b->pixels);
    double sum = 0.0;
    for (size_t i = 0; i < bytes; ++i) {
        // Dividing by 255.5 lets kFrameMatchTolerance pass a difference of exactly 3 steps (3 /
        // 255.5 ≈ 0.01174, below 3 / 255), while 4 steps (≈ 0.01566) fail.
        const float difference = float(std::abs(int(pa[i]) - int(pb[i]))) / 255.5f;
        if (difference > tolerance) return false;
        sum += difference;
    }
    // The sum of fractions is scaled by 255 and truncated toward zero.
    if (sum > 0.0) runtime::Log(MV_LEVEL_INFO, "Total difference is %d units", int32_t(sum * 255.0));
    return true;
}

}  // namespace mirvo::image
