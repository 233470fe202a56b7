// The core's one image codec object (include/mirvo/image_loader.h): made at
// pre-initialisation and handed to the back ends through the core context.
#pragma once

#include <cstddef>
#include <cstdint>

#include "mirvo/image_loader.h"

namespace mirvo::image {

bool initialise_image_loaders();

// The loader object; the same one the core context points to once initialised.
ImageLoader* image_loader();

// Decodes a whole image file's bytes, the format told by the path's extension, into
// the renderer's pixel order; a popup names a format not known.
bool decode_image(Bitmap* bitmap, const uint8_t* data, size_t size, const char* path);

// The operations, for the core's own callers.
bool8 GetImageDimensions(Bitmap* bitmap, const char* path);
bool8 LoadImage(Bitmap* bitmap, const char* path);
void AllocateImagePixels(Bitmap* bitmap, int32_t width, int32_t height);
void FreeImagePixels(Bitmap* bitmap);
bool8 SaveImage(Bitmap* bitmap, const char* path, int32_t quality);

}  // namespace mirvo::image
