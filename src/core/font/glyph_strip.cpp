/*
 * Cuts glyph images out of an RGBA strip bitmap. After the colour bleed, the first and last rows
 * with visible pixels bound every glyph vertically. Each glyph of the description then takes the
 * next `span` blocks of non-empty columns, is trimmed to its own visible rows and is copied into a
 * new pixel buffer. A Strip is a read-only view of the bitmap's bytes that treats a pixel as
 * visible when its alpha byte is non-zero. Blocks left over after the last glyph are counted and
 * reported.
 */
#include "font/glyph_strip.h"

#include <cstdlib>
#include <cstring>

#include "image/colour_bleed.h"
#include "image/pixel_buffer.h"
#include "runtime/log.h"

namespace mirvo::font {
namespace {

class Strip {
public:
    explicit Strip(const Bitmap& bitmap)
        : bytes_(reinterpret_cast<const uint8_t*>(bitmap.pixels)),
          stride_(bitmap.pixel_width),
          width(bitmap.width),
          height(bitmap.height) {}

    // Four bytes per pixel, with rows stride_ pixels apart (the bitmap's pixel_width, which may
    // exceed width); byte 3 is alpha.
    bool visible(int32_t x, int32_t y) const { return bytes_[(size_t(y) * stride_ + x) * 4 + 3] != 0; }
    // The bottom row is included here, while row_empty excludes x1.
    bool column_empty(int32_t x, int32_t top, int32_t bottom) const {
        for (int32_t y = top; y <= bottom; ++y)
            if (visible(x, y)) return false;
        return true;
    }
    bool row_empty(int32_t y, int32_t x0, int32_t x1) const {
        for (int32_t x = x0; x < x1; ++x)
            if (visible(x, y)) return false;
        return true;
    }
    const uint8_t* at(int32_t x, int32_t y) const { return bytes_ + (size_t(y) * stride_ + x) * 4; }

private:
    const uint8_t* bytes_;
    int32_t stride_;

public:
    const int32_t width;
    const int32_t height;
};

const char* param(const data::DatamanNode* node, const char* name) { return data::GetParam(node, name); }

}  // namespace

bool scan_glyph_strip(Font* font, Bitmap* bitmap, const data::DatamanArray* glyphs, int32_t spacing, double factor) {
    if (font == nullptr || bitmap == nullptr || bitmap->pixels == nullptr || bitmap->width <= 0 ||
        bitmap->height <= 0 || font->glyph_count < 256)
        return false;
    const char* name = font->name != nullptr ? font->name : "";
    image::colour_bleed(bitmap);
    const Strip strip(*bitmap);

    // All glyphs are measured between these two rows, the first and last that have any visible
    // pixel across the whole strip.
    int32_t top = 0, bottom = strip.height - 1;
    while (top < strip.height && strip.row_empty(top, 0, strip.width)) ++top;
    if (top == strip.height) {
        runtime::Popup(MV_LEVEL_WARNING, "No pixels found in font '%s' input bitmap.\n", name);
        return false;
    }
    while (bottom > top && strip.row_empty(bottom, 0, strip.width)) --bottom;

    const int32_t count = data::GetItemCount(glyphs);
    // The scan column only moves right, so glyphs are taken from left to right in array order.
    int32_t c = 0;
    for (int32_t j = 0; j < count; ++j) {
        const data::DatamanNode* node = data::GetItem(glyphs, j);
        const char* id_text = param(node, "id");
        if (id_text == nullptr) {
            runtime::Popup(MV_LEVEL_WARNING, "No id defined for glyph #%d in font '%s'\n", j + 1, name);
            continue;
        }
        const int32_t id = std::atoi(id_text);
        if (id < 32 || id > 255) {
            runtime::Popup(MV_LEVEL_WARNING, "Font '%s' Glyph #%d index %d is out of bounds\n", name, j + 1, id);
            continue;
        }
        const char* spacing_text = param(node, "spacing");
        const int32_t own_spacing = spacing_text != nullptr ? std::atoi(spacing_text) : 0;
        // The glyph's own spacing is scaled and rounded: spacing 3 at factor 0.5 gives int(2.0) =
        // 2, while spacing 1 at factor 0.2 gives int(0.7) = 0 and is raised to 1, so a non-zero
        // spacing never vanishes.
        int32_t extra = int32_t(own_spacing * factor + 0.5);
        if (extra <= 0 && own_spacing >= 1) extra = 1;
        extra += spacing;
        const char* span_text = param(node, "span");
        const int32_t span = span_text != nullptr ? std::atoi(span_text) : 1;
        Glyph& glyph = font->glyphs[id];
        // A span of 0 or less takes no pixels; the glyph gets only an advance equal to its
        // spacing.
        if (span <= 0) {
            glyph.x_offset = 0;
            glyph.advance = static_cast<int16_t>(extra);
            continue;
        }
        if (c >= strip.width) {
            runtime::Popup(MV_LEVEL_WARNING, "Input bitmap for '%s' contains %d glyphs LESS than the XML definition file!\n",
                           name, count - j);
            return false;
        }
        // x0 becomes the first visible column of this glyph's block.
        int32_t x0 = c;
        while (x0 < strip.width - 2 && strip.column_empty(x0, top, bottom)) ++x0;
        // Each span step skips one gap and then one block, so span 2 makes one glyph of two blocks
        // and the gap between them, for a character drawn as separate marks.
        for (int32_t s = 0; s < span; ++s) {
            while (c < strip.width && strip.column_empty(c, top, bottom)) ++c;
            while (c < strip.width && !strip.column_empty(c, top, bottom)) ++c;
        }
        const int32_t x1 = c;
        int32_t y0 = top, y1 = bottom + 1;
        while (y0 < y1 && (x0 >= x1 || strip.row_empty(y0, x0, x1))) ++y0;
        while (y1 > y0 && strip.row_empty(y1 - 1, x0, x1)) --y1;
        if (y0 >= y1) {
            runtime::Popup(MV_LEVEL_WARNING,
                           "Sanity check failed for glyph (%d/%d): glyph_end_y <= glyph_start_y (%d <= %d). X0=%d "
                           "X1=%d. Hint: check the (\") character on different inputs.\n",
                           j + 1, count, y1, y0, x0, x1);
            return false;
        }
        const int32_t w = x1 - x0, h = y1 - y0;
        uint32_t* pixels = image::allocate_decoded_pixels(w, h);
        if (pixels == nullptr) return false;
        for (int32_t y = 0; y < h; ++y)
            std::memcpy(pixels + size_t(y) * w, strip.at(x0, y0 + y), size_t(w) * 4);
        // Pixels the glyph already held are freed first, so an id repeated in the array keeps only
        // its last block.
        std::free(glyph.image.pixels);
        glyph.image.pixels = pixels;
        glyph.image.width = glyph.image.pixel_width = w;
        glyph.image.height = glyph.image.pixel_height = h;
        glyph.image.flags |= MV_BITMAP_HAS_ALPHA;
        glyph.x_offset = 0;
        // The offset is measured from the strip's top visible row, so glyphs keep their vertical
        // placement relative to one another.
        glyph.y_offset = static_cast<int16_t>(y0 - top);
        glyph.advance = static_cast<int16_t>(extra + w);
    }

    // Counts the blocks of visible columns to the right of the last glyph read; these mean the
    // array names fewer glyphs than the strip holds, which only warns.
    int32_t blocks = 0;
    for (int32_t x = c; x < strip.width;) {
        while (x < strip.width && strip.column_empty(x, top, bottom)) ++x;
        if (x == strip.width) break;
        ++blocks;
        while (x < strip.width && !strip.column_empty(x, top, bottom)) ++x;
    }
    if (blocks > 0)
        runtime::Popup(MV_LEVEL_WARNING,
                       "Input bitmap for '%s' has %d unused pixel blocks - all glyphs may not have been read "
                       "properly! Hint: check the (\") character on different inputs.\n",
                       name, blocks);
    return true;
}

}  // namespace mirvo::font
