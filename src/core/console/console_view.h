// Drawing the developer console: the panel that slides down with the fade, its
// scroll track, the command line with its caret, and the log history newest first.
#pragma once

#include <cstdint>
#include <string>

namespace mirvo::console {

// Draws the console when it is enabled and not fully up, over the applied size.
void draw_console();

// A log text with every occurrence of `filter` wrapped in the highlight colour,
// bars escaped, and at most 511 characters long.
std::string highlighted(const std::string& text, const std::string& filter);

}  // namespace mirvo::console
