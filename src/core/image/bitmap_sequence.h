// Bitmap sequences: a bitmap whose frames share one atlas texture, read from a
// ".bms" file, or built from numbered image files (walk0000.png, walk0001.png, ...)
// with repeated frames dropped, packed, written as a ".bms" file and read back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mirvo/bitmap.h"

namespace mirvo::image {

// Where a sequence's files come from: the core's file system at run time, the disk
// in the atlas tool.
class SequenceFiles {
  public:
    virtual bool opens(const std::string& name) = 0;
    // Decodes an image file into a frame (pixels, sizes, alpha flag).
    virtual bool load_image(Bitmap* frame, const std::string& name) = 0;
    virtual bool read_all(const std::string& name, std::vector<uint8_t>& bytes) = 0;

  protected:
    ~SequenceFiles() = default;
};

// The core's file system: OpenFile along the search paths, and the image loader.
SequenceFiles& core_sequence_files();

// The frames of a pattern with one '*' standing for a four-digit number. True also
// when none was found (after the popup that says so).
bool load_numbered_frames(Bitmap* bitmap, const char* pattern, SequenceFiles& files);

// Marks each frame that repeats an earlier one (within 3 steps of 255 in every byte)
// as sharing that frame's texture.
void optimise_sequence(Bitmap* bitmap);

// Reads the ".bms" file of that name.
bool read_bitmap_sequence(Bitmap* bitmap, const char* name, SequenceFiles& files);

// The whole flow for a name ending in ".bms": its file, or else its numbered source
// files, optimised, saved under "res://data/" and read back.
bool load_bitmap_sequence(Bitmap* bitmap, const char* name);

// After loading: the drawn size of a ".bms" sequence from its manifest entry's "h",
// or the manifest size options of each numbered frame under its own name.
void set_up_sequence_frames(Bitmap* bitmap, const char* name);

}  // namespace mirvo::image
