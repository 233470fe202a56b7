/* Bitmap: the image record shared by the core, the program and the renderer, with
   BitmapHardwareData, the renderer's side of it. Laid out byte for byte as on the
   32-bit target; on 64-bit the same fields keep their order with natural alignment. */
#ifndef MIRVO_BITMAP_H
#define MIRVO_BITMAP_H

#include "records.h"
#include "types.h"

MV_BEGIN_DECLS

/* The renderer's texture for a bitmap. The renderer fills the texture coordinates,
   the texture size and renderer_data in UploadBitmap and CreateRenderTarget; the
   core sets `loaded` after a successful upload and zeroes the whole record after
   FreeBitmapData. */
typedef struct BitmapHardwareData {
    uint8_t loaded; /* 1 while the renderer holds a texture for the bitmap */
    uint8_t unused_1[3];
    float u_left; /* texture coordinates of the bitmap's edges */
    float v_top;
    float u_right;
    float v_bottom;
    int32_t texture_width; /* size of the renderer's texture */
    int32_t texture_height;
    void* renderer_data; /* the renderer's handle, handed back to SetTexture */
} BitmapHardwareData;

/* Bits of Bitmap.flags. */
#define MV_BITMAP_HAS_ALPHA 1
#define MV_BITMAP_RELOADABLE 2
#define MV_BITMAP_RENDER_TARGET 4
#define MV_BITMAP_FETCHED_ONCE 8

/* Values of Bitmap.cache_mode, and the flags GetBitmapEx and LoadBitmap take:
   keep the pixels (2), keep the renderer's copy (4), both (6), or nothing (0: the
   bitmap hibernates). MV_CACHE_UNSET marks a record no mode was applied to yet;
   MV_CACHE_QUERY is a flag only: find a bitmap without creating or counting it. */
#define MV_CACHE_NOTHING 0
#define MV_CACHE_PIXELS 2
#define MV_CACHE_RENDERER 4
#define MV_CACHE_QUERY 16
#define MV_CACHE_UNSET 0xFF

/* Values of Bitmap.state. */
#define MV_BITMAP_RELEASED 0
#define MV_BITMAP_CREATED 1
#define MV_BITMAP_LOADING 2
#define MV_BITMAP_READY 3

/* Programs and renderers may read name, width, height, pixels, pixel_width,
   pixel_height, flags, state, frame_count and hw; the renderer writes hw. The rest
   belongs to the core. */
struct Bitmap {
    char* name; /* null: a free table entry; "!..." a built-in placeholder */
    uint8_t unused_4[2];
    int16_t ref_count;
    uint8_t cache_mode; /* bit 1: keep pixels, bit 2: keep the texture; 0xFF: none applied yet */
    uint8_t unused_9[3];
    Mutex* lock;
    uint8_t unused_16[4];
    char* source_path; /* the file found for a name given without an extension */
    int32_t width;     /* size the bitmap is drawn at */
    int32_t height;
    uint32_t* pixels; /* pixel_width x pixel_height, 4 bytes each, rows from the top; or null */
    int32_t pixel_width;
    int32_t pixel_height;
    uint8_t unused_44[4];
    uint8_t flags; /* MV_BITMAP_HAS_ALPHA ... */
    uint8_t unused_49;
    int16_t state;     /* MV_BITMAP_RELEASED ... */
    int16_t pack_mode; /* atlas packing: 0 expand, 2 transparent, 3 none */
    uint8_t unused_54[2];
    struct Bitmap* same_as; /* a frame equal to another frame: that frame */
    struct Bitmap* frames;  /* frame_count consecutive records */
    int32_t frame_count;
    struct Bitmap* atlas; /* the record owning the texture the frames share */
    uint32_t current_frame;
    float frame_rate;
    uint8_t unused_80[16];
    BitmapHardwareData hw;
};

#if MV_LAYOUT_32
MV_STATIC_ASSERT(sizeof(BitmapHardwareData) == 32, "BitmapHardwareData is 32 bytes");
MV_STATIC_ASSERT(offsetof(BitmapHardwareData, u_left) == 4, "BitmapHardwareData.u_left");
MV_STATIC_ASSERT(offsetof(BitmapHardwareData, texture_width) == 20,
                 "BitmapHardwareData.texture_width");
MV_STATIC_ASSERT(offsetof(BitmapHardwareData, renderer_data) == 28,
                 "BitmapHardwareData.renderer_data");
MV_STATIC_ASSERT(sizeof(Bitmap) == 128, "Bitmap is 128 bytes");
MV_STATIC_ASSERT(offsetof(Bitmap, name) == 0, "Bitmap.name");
MV_STATIC_ASSERT(offsetof(Bitmap, ref_count) == 6, "Bitmap.ref_count");
MV_STATIC_ASSERT(offsetof(Bitmap, cache_mode) == 8, "Bitmap.cache_mode");
MV_STATIC_ASSERT(offsetof(Bitmap, lock) == 12, "Bitmap.lock");
MV_STATIC_ASSERT(offsetof(Bitmap, source_path) == 20, "Bitmap.source_path");
MV_STATIC_ASSERT(offsetof(Bitmap, width) == 24, "Bitmap.width");
MV_STATIC_ASSERT(offsetof(Bitmap, pixels) == 32, "Bitmap.pixels");
MV_STATIC_ASSERT(offsetof(Bitmap, pixel_width) == 36, "Bitmap.pixel_width");
MV_STATIC_ASSERT(offsetof(Bitmap, height) == 28, "Bitmap.height");
MV_STATIC_ASSERT(offsetof(Bitmap, pixel_height) == 40, "Bitmap.pixel_height");
MV_STATIC_ASSERT(offsetof(Bitmap, flags) == 48, "Bitmap.flags");
MV_STATIC_ASSERT(offsetof(Bitmap, state) == 50, "Bitmap.state");
MV_STATIC_ASSERT(offsetof(Bitmap, pack_mode) == 52, "Bitmap.pack_mode");
MV_STATIC_ASSERT(offsetof(Bitmap, same_as) == 56, "Bitmap.same_as");
MV_STATIC_ASSERT(offsetof(Bitmap, frames) == 60, "Bitmap.frames");
MV_STATIC_ASSERT(offsetof(Bitmap, frame_count) == 64, "Bitmap.frame_count");
MV_STATIC_ASSERT(offsetof(Bitmap, atlas) == 68, "Bitmap.atlas");
MV_STATIC_ASSERT(offsetof(Bitmap, current_frame) == 72, "Bitmap.current_frame");
MV_STATIC_ASSERT(offsetof(Bitmap, frame_rate) == 76, "Bitmap.frame_rate");
MV_STATIC_ASSERT(offsetof(Bitmap, hw) == 96, "Bitmap.hw");
MV_STATIC_ASSERT(offsetof(BitmapHardwareData, v_bottom) == 16, "BitmapHardwareData.v_bottom");
MV_STATIC_ASSERT(offsetof(BitmapHardwareData, texture_height) == 24,
                 "BitmapHardwareData.texture_height");
#endif

MV_END_DECLS

#endif
