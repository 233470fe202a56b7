/*
 * Renders each glyph of a font's table through FreeType and stores it as a white image whose alpha
 * carries the coverage. render_ttf_glyphs creates a library and a face, selects the Unicode map,
 * sets the pixel height and then loads each glyph id with rendering. It hands the loaded slot to
 * take_bitmap, which replaces the glyph's image, offsets, kerning and advance. coverage reads one
 * pixel at whatever bit depth readable_mode accepts, and advance_for derives the spacing from the
 * image width and the pixel size. Once the library and face exist, every exit path releases them.
 */
#include "font/ttf_render.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "font/font_words.h"
#include "image/pixel_buffer.h"
#include "runtime/log.h"

namespace mirvo::font {
namespace {

int16_t advance_for(int32_t id, int32_t image_width, int32_t pixel_size) {
    if (id == 32) return static_cast<int16_t>(int32_t(0.4 * pixel_size));
    if (id == 0x3002 || id == 0xFF0C) return static_cast<int16_t>(image_width + 1 + int32_t(0.4 * pixel_size));
    return static_cast<int16_t>(image_width + 1 + int32_t(0.025 * pixel_size));
}

// The pixel modes a glyph image is read in: bitmap fonts and embedded strikes give
// one, two or four bits a pixel, outlines eight. Sub-pixel (LCD) and colour images
// are not asked for and not read.
bool readable_mode(unsigned char mode) {
    return mode == FT_PIXEL_MODE_MONO || mode == FT_PIXEL_MODE_GRAY || mode == FT_PIXEL_MODE_GRAY2 ||
           mode == FT_PIXEL_MODE_GRAY4;
}

// The coverage of pixel x of a row, 0 to 255, whatever the row's bits a pixel.
int32_t coverage(const FT_Bitmap& bitmap, const uint8_t* row, int32_t x) {
    // MONO packs eight pixels a byte, high bit first: x = 10 reads byte 1 under mask 0x20. GRAY2
    // and GRAY4 pack four and two pixels a byte, high bits first, and scale their 0–3 and 0–15
    // levels by 85 and 17 to reach 255. GRAY takes one byte a pixel, scaled by num_grays − 1.
    switch (bitmap.pixel_mode) {
    case FT_PIXEL_MODE_MONO:
        return (row[x >> 3] & (0x80 >> (x & 7))) != 0 ? 255 : 0;
    case FT_PIXEL_MODE_GRAY2:
        return ((row[x >> 2] >> (6 - 2 * (x & 3))) & 3) * 85;
    case FT_PIXEL_MODE_GRAY4:
        return ((row[x >> 1] >> (4 - 4 * (x & 1))) & 15) * 17;
    default: {
        const int32_t levels = bitmap.num_grays > 1 ? bitmap.num_grays : 256;
        return std::min(255, row[x] * 255 / (levels - 1));
    }
    }
}

// The old image and kerning are freed and cleared first. A glyph whose image is empty, unreadable
// or cannot be allocated therefore ends with no image, and its advance is computed from width 0.
void take_bitmap(Glyph& glyph, const FT_GlyphSlot slot, int32_t pixel_size) {
    const FT_Bitmap& bitmap = slot->bitmap;
    const int32_t width = static_cast<int32_t>(bitmap.width);
    const int32_t rows = static_cast<int32_t>(bitmap.rows);
    std::free(glyph.image.pixels);
    glyph.image.pixels = nullptr;
    glyph.image.width = glyph.image.pixel_width = 0;
    glyph.image.height = glyph.image.pixel_height = 0;
    const bool readable = readable_mode(bitmap.pixel_mode);
    // The warning appears only for a non-empty image. An empty one, such as a space, gets no image
    // silently.
    if (width > 0 && rows > 0 && !readable)
        runtime::Popup(MV_LEVEL_WARNING,
                       "MVI_CreateFontGlyphBitmapsFromTTF: glyph unicode %d comes in pixel mode %d, which "
                       "cannot be read; the glyph is left without an image.\n",
                       glyph.id, int32_t(bitmap.pixel_mode));
    if (width > 0 && rows > 0 && readable) {
        uint32_t* pixels = image::allocate_decoded_pixels(width, rows);
        if (pixels != nullptr) {
            auto* out = reinterpret_cast<uint8_t*>(pixels);
            // A negative pitch stores the bottom row first.
            const uint8_t* top = bitmap.pitch >= 0 ? bitmap.buffer
                                                   : bitmap.buffer - std::ptrdiff_t(rows - 1) * bitmap.pitch;
            for (int32_t y = 0; y < rows; ++y) {
                const uint8_t* row = top + std::ptrdiff_t(y) * bitmap.pitch;
                for (int32_t x = 0; x < width; ++x, out += 4) {
                    out[0] = out[1] = out[2] = 255;
                    // Alpha is coverage × 1.5, capped at 255: coverage 100 gives 150, and 170 or
                    // more gives 255.
                    out[3] = static_cast<uint8_t>(std::min(255, int32_t(coverage(bitmap, row, x) * 1.5)));
                }
            }
            glyph.image.pixels = pixels;
            glyph.image.width = glyph.image.pixel_width = width;
            glyph.image.height = glyph.image.pixel_height = rows;
            glyph.image.flags |= MV_BITMAP_HAS_ALPHA;
        }
    }
    glyph.x_offset = 0;
    // Example: pixel size 20 and bitmap_top 15 give a y offset of 5.
    glyph.y_offset = static_cast<int16_t>(pixel_size - slot->bitmap_top);
    std::free(glyph.kerning);
    glyph.kerning = nullptr;
    glyph.advance = advance_for(glyph.id, glyph.image.width, pixel_size);
}

}  // namespace

bool render_ttf_glyphs(Font* font, const char* host_path, int32_t /*pixel_width*/, int32_t pixel_height,
                       const char* style) {
    if (font == nullptr || host_path == nullptr) return false;
    FT_Library library = nullptr;
    FT_Error error = FT_Init_FreeType(&library);
    if (error != 0) {
        runtime::Popup(MV_LEVEL_WARNING, "MVI_CreateFontGlyphBitmapsFromTTF::FT_Init_FreeType error %d\n", error);
        return false;  // nothing can be rendered without a library
    }
    FT_Face face = nullptr;
    error = FT_New_Face(library, host_path, 0, &face);
    if (error != 0) {
        runtime::Popup(MV_LEVEL_WARNING,
                       "MVI_CreateFontGlyphBitmapsFromTTF::FT_New_Face error %d. Does the font file and path "
                       "'%s' exist?\n",
                       error, host_path);
        FT_Done_FreeType(library);
        return false;
    }
    // Only a failed charmap selection makes the result false. A failed size setting or a failed
    // glyph load is reported, and the function still returns true.
    bool rendered = true;
    error = FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    if (error != 0) {
        runtime::Popup(MV_LEVEL_WARNING, "MVI_CreateFontGlyphBitmapsFromTTF::FT_Select_Charmap error %d\n", error);
        rendered = false;
    } else {
        error = FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixel_height));
        if (error != 0)
            runtime::Popup(MV_LEVEL_WARNING, "MVI_CreateFontGlyphBitmapsFromTTF::FT_Set_Pixel_Sizes error %d\n",
                           error);
        FT_Set_Transform(face, nullptr, nullptr);
        if (has_word(style, "BOLD")) face->style_flags |= FT_STYLE_FLAG_BOLD;
        if (has_word(style, "ITALIC")) face->style_flags |= FT_STYLE_FLAG_ITALIC;
        for (int32_t i = 0; i < font->glyph_count; ++i) {
            Glyph& glyph = font->glyphs[i];
            // FT_LOAD_RENDER leaves a bitmap in face->glyph. A failed load skips the glyph,
            // keeping its previous image and metrics.
            error = FT_Load_Char(face, static_cast<FT_ULong>(glyph.id), FT_LOAD_RENDER);
            if (error != 0) {
                runtime::Popup(MV_LEVEL_WARNING, "MVI_CreateFontGlyphBitmapsFromTTF::FT_Load_Char unicode %d error %d\n",
                               glyph.id, error);
                continue;
            }
            take_bitmap(glyph, face->glyph, pixel_height);
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return rendered;
}

}  // namespace mirvo::font
