// The .mft font file: the reader of versions 1 to 6 and the writer of version 6.
//
// Header: magic "QOR_Font_vN" with its zero byte, the encoding text ("UTF-8" or a
// single-byte name), base, height, line_height. Versions 1 to 5 then hold 256
// reserved bytes and 256 glyph records; version 6 holds a count and that many
// records, each with its own id. Integers are little-endian.
#pragma once

#include <cstdint>
#include <vector>

#include "mirvo/file.h"
#include "mirvo/font.h"

namespace mirvo::font {

inline constexpr int32_t kMftEncodingLimit = 511;

// Opens the font's name with OpenFile and reads it. Prints "(not found)" when the
// file cannot be opened; raises the header popup for an unknown magic.
bool read_mft(Font* font);

// Reads an open file into the font. A file that ends early, an encoding longer than
// 511 characters, or counts and sizes the remaining bytes cannot hold fail; what
// was read so far stays in the font. `label` names the file in messages.
bool read_mft_from(Font* font, FileHandle* file, const char* label);

// The font as version 6 bytes, pixels in R, G, B, A order.
std::vector<uint8_t> mft_bytes(const Font* font);

// Interface slot 20: writes the font in version 6 to the path.
bool8 SaveFont(Font* font, const char* path);

}  // namespace mirvo::font
