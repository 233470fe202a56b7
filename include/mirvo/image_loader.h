/* The image codec object: reads PNG, JPEG and TGA files into a Bitmap's pixels,
   reads their sizes only, allocates and frees pixel buffers, and writes a Bitmap to
   a PNG, JPEG or TGA file. The core makes one at start-up; back ends reach it through
   CoreContext.image_loader and call its operations with the object first:

       ImageLoader* loader = context->image_loader;
       loader->ops->LoadImage(loader, bitmap, "gfx/logo.png");

   Pixels are 4 bytes, rows from the top without padding, straight alpha, in the
   renderer's order (B, G, R, A when its GetPixelOrder answers 1, else R, G, B, A; R,
   G, B, A before a renderer is started). Paths are the core's file names ("res://",
   "user://" or relative ones). The extensions ".png", ".jpg" and ".tga" pick the format
   when reading (any letter case); ".jpeg" is not recognised. Saving picks it from the
   last three letters, lower case only. */
#ifndef MIRVO_IMAGE_LOADER_H
#define MIRVO_IMAGE_LOADER_H

#include "bitmap.h"
#include "types.h"

MV_BEGIN_DECLS

typedef struct ImageLoader ImageLoader;
typedef struct ImageLoaderOps ImageLoaderOps;

struct ImageLoader {
    const ImageLoaderOps* ops;
};

struct ImageLoaderOps {
    /* 0: the core's loader lives as long as the process; calling this does nothing. */
    /* 0 */ void (*Destroy)(ImageLoader* self);
    /* 1: width, height and flags from the file's header; leaves no pixel buffer. */
    /* 1 */ bool8 (*GetImageDimensions)(ImageLoader* self, Bitmap* bitmap, const char* path);
    /* 2: decodes the file into a new pixel buffer: width, height, pixels, flag bits 0
       (alpha) and 1 (reloadable). */
    /* 2 */ bool8 (*LoadImage)(ImageLoader* self, Bitmap* bitmap, const char* path);
    /* 3: an uninitialised buffer of width x height pixels; sets both sizes. */
    /* 3 */ void (*AllocateImagePixels)(ImageLoader* self, Bitmap* bitmap, int32_t width,
                                        int32_t height);
    /* 4 */ void (*FreeImagePixels)(ImageLoader* self, Bitmap* bitmap);
    /* 5: quality 0 to 100 is used by JPEG only. */
    /* 5 */ bool8 (*SaveImage)(ImageLoader* self, Bitmap* bitmap, const char* path,
                               int32_t quality);
};

#define MV_IMAGE_LOADER_CHECK_SLOT(field, slot) \
    MV_STATIC_ASSERT(offsetof(ImageLoaderOps, field) == (slot) * sizeof(void*), \
                     "ImageLoaderOps." #field)
MV_IMAGE_LOADER_CHECK_SLOT(GetImageDimensions, 1);
MV_IMAGE_LOADER_CHECK_SLOT(LoadImage, 2);
MV_IMAGE_LOADER_CHECK_SLOT(AllocateImagePixels, 3);
MV_IMAGE_LOADER_CHECK_SLOT(FreeImagePixels, 4);
MV_IMAGE_LOADER_CHECK_SLOT(SaveImage, 5);
MV_STATIC_ASSERT(sizeof(ImageLoaderOps) == 6 * sizeof(void*), "ImageLoaderOps has 6 slots");
#undef MV_IMAGE_LOADER_CHECK_SLOT

MV_END_DECLS

#endif
