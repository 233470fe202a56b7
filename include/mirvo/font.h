/* Font and Glyph: a font's metrics and its glyph table, each glyph with its
   offsets, advance, kerning row and image. Laid out byte for byte as on the 32-bit
   target; on 64-bit the same fields keep their order with natural alignment. */
#ifndef MIRVO_FONT_H
#define MIRVO_FONT_H

#include "bitmap.h"
#include "records.h"
#include "types.h"

MV_BEGIN_DECLS

typedef struct Glyph {
    int32_t id;       /* character code: a code point in a UTF-8 font, else a byte value */
    int16_t x_offset; /* of the image from the pen position */
    int16_t y_offset; /* of the image from the line's top */
    int16_t advance;  /* pen advance after the glyph */
    uint8_t unused_10[2];
    int8_t* kerning; /* glyph_count entries: entry p is added when glyph p came before; may be null */
    Bitmap image;    /* width, height, pixels, flags, state and hw; no name */
} Glyph;

/* Bits of Font.flags. */
#define MV_FONT_FROM_GET_FONT 1

struct Font {
    char* name; /* owned; also the path of the .mft file; null marks a free slot */
    int16_t ref_count;
    uint8_t cache_mode;
    uint8_t flags; /* MV_FONT_FROM_GET_FONT */
    bool8 utf8;    /* glyph ids are code points and text is UTF-8 */
    uint8_t unused_9[3];
    int32_t base;        /* vertical reference of the first line */
    int32_t height;      /* font height in pixels; below 1 the font draws nothing */
    int32_t line_height; /* distance between the tops of consecutive lines */
    Glyph* glyphs;       /* owned table of glyph_count entries */
    int32_t glyph_count;
    Bitmap atlas; /* the packed glyph images when atlases are on; else width 0 */
    float scale;  /* 1.0, or requested height / file height after a size override */
};

#if MV_LAYOUT_32
MV_STATIC_ASSERT(sizeof(Glyph) == 144, "Glyph is 144 bytes");
MV_STATIC_ASSERT(offsetof(Glyph, x_offset) == 4, "Glyph.x_offset");
MV_STATIC_ASSERT(offsetof(Glyph, y_offset) == 6, "Glyph.y_offset");
MV_STATIC_ASSERT(offsetof(Glyph, advance) == 8, "Glyph.advance");
MV_STATIC_ASSERT(offsetof(Glyph, kerning) == 12, "Glyph.kerning");
MV_STATIC_ASSERT(offsetof(Glyph, image) == 16, "Glyph.image");
MV_STATIC_ASSERT(sizeof(Font) == 164, "Font is 164 bytes");
MV_STATIC_ASSERT(offsetof(Font, ref_count) == 4, "Font.ref_count");
MV_STATIC_ASSERT(offsetof(Font, cache_mode) == 6, "Font.cache_mode");
MV_STATIC_ASSERT(offsetof(Font, flags) == 7, "Font.flags");
MV_STATIC_ASSERT(offsetof(Font, utf8) == 8, "Font.utf8");
MV_STATIC_ASSERT(offsetof(Font, base) == 12, "Font.base");
MV_STATIC_ASSERT(offsetof(Font, height) == 16, "Font.height");
MV_STATIC_ASSERT(offsetof(Font, line_height) == 20, "Font.line_height");
MV_STATIC_ASSERT(offsetof(Font, glyphs) == 24, "Font.glyphs");
MV_STATIC_ASSERT(offsetof(Font, glyph_count) == 28, "Font.glyph_count");
MV_STATIC_ASSERT(offsetof(Font, atlas) == 32, "Font.atlas");
MV_STATIC_ASSERT(offsetof(Font, scale) == 160, "Font.scale");
#endif

MV_END_DECLS

#endif
