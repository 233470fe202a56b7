// The font tool's commands. Each returns the exit code: 0 done, 1 failed (the
// reason is on standard error).
#pragma once

#include <string>

namespace mirvo::font_tool {

// Generates FONT.mft from FONT.mft.xml beside it, as the engine does at run time
// for a font without its file, and reads the result back. Names in the description
// are found as the engine finds them in `game` (the game's folder; empty: the
// description's own folder).
int make_font(const std::string& source, const std::string& game);

// Prints a font file's version, encoding, metrics and glyph counts.
int print_font_info(const std::string& file);

// Writes a PNG picture of every glyph with its box, advance and base line.
int write_glyph_sheet(const std::string& file, const std::string& png);

}  // namespace mirvo::font_tool
