// UTF-8 text to code points, as text drawing reads it: the lead byte gives the
// length, continuation bytes are taken as they come, and a byte that leads nothing
// (a stray continuation byte, 0xF8 to 0xFF) is a code point of its own value.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace mirvo::font {

// The length of the sequence a lead byte starts (1 for a byte that leads nothing)
// and the value bits the lead byte carries.
inline int32_t utf8_sequence_length(uint8_t b) {
    if ((b >> 3) == 30) return 4;
    if ((b >> 4) == 14) return 3;
    if (b >= 0xC0 && b <= 0xDF) return 2;
    return 1;
}
inline uint32_t utf8_lead_value(uint8_t b, int32_t length) {
    switch (length) {
        case 2: return b ^ 0xC0u;
        case 3: return b ^ 0xE0u;
        case 4: return b ^ 0xF0u;
        default: return b;
    }
}

// The code point at `p`, moving `p` past it; false (and `p` unmoved) for a sequence
// cut short by `end`, which ends the decoding.
inline bool read_utf8(const uint8_t*& p, const uint8_t* end, uint32_t& out) {
    if (*p >= 0xC0 && *p <= 0xDF && end - p >= 2) {  // two bytes, the usual case past ASCII
        out = (*p ^ 0xC0u) << 6 | (p[1] ^ 0x80u);
        p += 2;
        return true;
    }
    const int32_t n = utf8_sequence_length(*p);
    if (end - p < n) return false;
    uint32_t value = utf8_lead_value(*p, n);
    for (int32_t k = 1; k < n; ++k) value = (value << 6) | (p[k] ^ 0x80u);
    out = value;
    p += n;
    return true;
}

// Every code point of the text; a sequence cut short by the end ends the decoding.
std::vector<uint32_t> decode_utf8(std::string_view text);

// Decodes `length` bytes into `out`, which has room for `length` code points, and
// returns the number written; a sequence cut short by the end ends the decoding.
int32_t decode_utf8_into(const uint8_t* text, int32_t length, uint32_t* out);

// The text as exactly one character: its code point, or 0 when the text is empty,
// holds more than one character or ends inside a sequence.
uint32_t single_utf8_character(std::string_view text);

}  // namespace mirvo::font
