// Filling a font by its name: read from its ".mft" file, or generated from its
// description and saved so that the next start reads the file; then the size
// override of the resource manifest.
#pragma once

#include "mirvo/font.h"

namespace mirvo::font {

// The load step of GetFont and LoadFont: "!NONE" leaves the font empty; a ".mft"
// file is read; a font without a readable file is generated, saved where the search
// paths say and read back. Prints why it failed.
bool load_font(Font* font, const char* name);

enum class Generation { Failed, NotSaved, Saved };

// Generates the font from the description named after it (its metrics start from
// zero) and saves it to `path`. The font manager and the font tool both make fonts
// through this.
Generation generate_and_save(Font* font, const char* path);

// Scales the font to the height the manifest gives its name ("h"), if any.
void apply_size_override(Font* font);

}  // namespace mirvo::font
