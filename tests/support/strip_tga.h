// Small glyph strips as image files for the font tests: rows of '#' (white and
// opaque) and '.' (transparent) as a 32-bit top-down TGA.
#pragma once

#include <string>
#include <vector>

namespace mirvo::test {

inline std::string strip_tga(const std::vector<std::string>& rows) {
    std::string out(18, '\0');
    out[2] = 2;  // uncompressed true colour
    out[12] = char(rows[0].size());
    out[14] = char(rows.size());
    out[16] = 32;
    out[17] = 0x28;  // 8 alpha bits, rows from the top
    for (const auto& row : rows)
        for (char c : row) out += c == '#' ? std::string("\xFF\xFF\xFF\xFF", 4) : std::string(4, '\0');
    return out;
}

}  // namespace mirvo::test
