/*
 * Works out kerning from glyph pixels. Over every row either glyph covers, it measures the empty
 * columns at the previous glyph's right edge and at the current glyph's left edge. The smallest
 * sum over those rows is how far the pair can close up. determine_kern_pairs applies this to every
 * ordered pair of glyphs and stores the result, plus padding, in the current glyph's signed-byte
 * kerning row.
 */
#include "font/kerning.h"

#include <algorithm>
#include <cstdlib>

#include "runtime/log.h"

namespace mirvo::font {
namespace {

uint8_t alpha_at(const Bitmap& image, int32_t x, int32_t y) {
    // Pixels are four bytes each, and byte 3 is alpha.
    return reinterpret_cast<const uint8_t*>(image.pixels)[(size_t(y) * image.width + x) * 4 + 3];
}

bool has_area(const Glyph& g) { return g.image.pixels != nullptr && g.image.width > 0 && g.image.height > 0; }

}  // namespace

int32_t kerning_distance(const Glyph& prev, const Glyph& cur, double threshold) {
    if (!has_area(prev) || !has_area(cur)) return 0;
    // The gap is capped at one less than the narrower width, so a pair never overlaps by a whole
    // glyph.
    const int32_t limit = std::min(prev.image.width, cur.image.width) - 1;
    const int32_t top = std::min(prev.y_offset, cur.y_offset);
    const int32_t bottom = std::max(prev.y_offset + prev.image.height, cur.y_offset + cur.image.height);
    auto solid = [threshold](uint8_t alpha) { return alpha / 255.0 >= threshold; };
    int32_t smallest = limit;
    for (int32_t row = top; row < bottom; ++row) {
        // A row the glyph does not cover counts as fully empty on that side, at the cap.
        int32_t left = limit, right = limit;
        const int32_t py = row - prev.y_offset;
        if (py >= 0 && py < prev.image.height) {
            for (int32_t k = 0; k < prev.image.width; ++k)
                if (solid(alpha_at(prev.image, prev.image.width - 1 - k, py))) {
                    left = std::min(k, limit);
                    break;
                }
        }
        const int32_t cy = row - cur.y_offset;
        if (cy >= 0 && cy < cur.image.height) {
            for (int32_t k = 0; k < cur.image.width; ++k)
                if (solid(alpha_at(cur.image, k, cy))) {
                    right = std::min(k, limit);
                    break;
                }
        }
        smallest = std::min(smallest, left + right);
    }
    // For example, with widths 10 and 8 the cap is 7; if the tightest row has gaps of 2 and 1, the
    // result is -3.
    return -std::min(smallest, limit);
}

void determine_kern_pairs(Font* font, int32_t padding, double threshold) {
    if (font == nullptr || font->glyphs == nullptr) return;
    // This tests the glyph's index, not its id, so it matches the characters only where index and
    // character agree.
    auto plain = [](int32_t i) { return i != ' ' && i != '-' && i != '_'; };
    for (int32_t c = 0; c < font->glyph_count; ++c) {
        Glyph& cur = font->glyphs[c];
        if (cur.kerning == nullptr) continue;
        // Each kerning row is indexed by the previous glyph's position and must hold glyph_count
        // entries.
        for (int32_t p = 0; p < font->glyph_count; ++p) {
            const int32_t d = plain(p) && plain(c) ? kerning_distance(font->glyphs[p], cur, threshold) : 0;
            const int32_t total = d + padding;
            if (std::abs(total) > 120)
                runtime::Popup(MV_LEVEL_WARNING,
                               "Sanity check fail: MVI_DetermineKernPairs for chars #%d and #%d has too large "
                               "padding (%d) and kern_padding (%d) total. Total needs to fit into 8-bit signed "
                               "int in selected mft format!\n",
                               p, c, d, padding);
            // Stored in a signed byte: a distance past its range is clamped, never wrapped
            // into one of the other sign.
            cur.kerning[p] = static_cast<int8_t>(std::clamp(total, -128, 127));
        }
    }
}

}  // namespace mirvo::font
