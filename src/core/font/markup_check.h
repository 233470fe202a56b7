// Developer mode's check of the markup in drawn text: a tag left open or a colour
// that is not a colour is said once per text and fault; the drawing is unchanged.
#pragma once

#include <cstdint>

namespace mirvo::font {

// Checks the markup of a text about to be drawn (bytes, UTF-8 or single-byte; the
// bars and tags are plain ASCII in both) and logs one WARNING per fault not said
// for this text before. Does nothing outside developer mode.
void check_markup(const char* text, int32_t length);

// Forgets the faults said (a new run in the same process).
void reset_markup_check();

}  // namespace mirvo::font
