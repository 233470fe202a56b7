// Windows-1252 is Latin-1 except for 0x80-0x9F, where it has 27 printable
// characters (and five unassigned codes, which map to the C1 controls).
#include "host/codepage.h"

#include <cstdint>

namespace mirvo::host {

namespace {

// Indexed by byte minus 0x80, so only bytes 0x80 to 0x9F consult it; every entry is below 0x10000.
constexpr char32_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Any other byte is its own code point, for example 0xE9 gives U+00E9.
char32_t to_unicode(unsigned char c) { return c >= 0x80 && c < 0xA0 ? kHighControls[c - 0x80] : c; }

int from_unicode(char32_t code) {
    // Only the 32 table entries are searched for other codes; anything missing from them returns
    // -1.
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return static_cast<int>(code);
    for (int i = 0; i < 32; ++i)
        if (kHighControls[i] == code) return 0x80 + i;
    return -1;
}

// Writes one to three bytes, which is enough because to_unicode never yields a code above 0xFFFF;
// for example 0xE9 gives C3 A9.
void append_utf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace

std::string cp1252_to_utf8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) append_utf8(out, to_unicode(c));
    return out;
}

std::string utf8_to_cp1252(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        auto lead = static_cast<unsigned char>(text[i]);
        // A length of 0 marks a byte that cannot start a sequence, such as a stray continuation
        // byte; four-byte sequences decode, but from_unicode finds no match and they become '?'.
        int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        char32_t code = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        bool valid = length > 0 && i + length <= text.size();
        for (int k = 1; valid && k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) valid = false;
            code = (code << 6) | (next & 0x3F);
        }
        // A bad or truncated sequence costs one '?' and advances one byte, so each of its
        // remaining continuation bytes also becomes '?'.
        if (!valid) {
            out += '?';
            ++i;
            continue;
        }
        // For example, C3 A9 builds (0x03<<6)|0x29 = 0xE9, which is written back as the byte 0xE9.
        int mapped = from_unicode(code);
        out += mapped >= 0 ? static_cast<char>(mapped) : '?';
        i += length;
    }
    return out;
}

}  // namespace mirvo::host
