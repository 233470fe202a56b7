// The core's one image codec object (include/mirvo/image_loader.h): made at
// pre-initialisation and handed to the back ends through the core context.
#pragma once

#include "mirvo/image_loader.h"

namespace mirvo::image {

bool initialise_image_loaders();

// The loader object; the same one the core context points to once initialised.
ImageLoader* image_loader();

// The operations, for the core's own callers.
bool8 GetImageDimensions(Bitmap* bitmap, const char* path);
bool8 LoadImage(Bitmap* bitmap, const char* path);
void AllocateImagePixels(Bitmap* bitmap, int32_t width, int32_t height);
void FreeImagePixels(Bitmap* bitmap);
bool8 SaveImage(Bitmap* bitmap, const char* path, int32_t quality);

}  // namespace mirvo::image
