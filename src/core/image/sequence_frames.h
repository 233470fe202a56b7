// The frames and atlas a sequence owns: made, replaced and freed together.
#pragma once

#include <cstdint>

#include "mirvo/bitmap.h"

namespace mirvo::image {

// A copy of a text from the C allocator, as the records' names are; null for null.
char* copy_name(const char* text);

// A new blank atlas record (C allocator, freed with free_atlas).
Bitmap* new_atlas_record(const char* name);
// Frees an atlas record with its pixels and name.
void free_atlas(Bitmap* atlas);

// Frees the frames' names and the pixels each frame owns (not those of a frame that
// repeats another), the array itself, and the atlas. Renderer data is the caller's.
void free_sequence(Bitmap* bitmap);

// Replaces the frames by `count` zeroed records (after free_sequence's work on the
// old ones, the atlas kept); false when they cannot be allocated.
bool replace_frames(Bitmap* bitmap, int32_t count);

}  // namespace mirvo::image
