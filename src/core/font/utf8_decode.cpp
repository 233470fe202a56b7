/*
 * Decodes UTF-8 into code points with the header's readers. decode_utf8 sizes a vector for one
 * code point per byte, the most possible, and trims it to the count decode_utf8_into returns.
 */
#include "font/utf8_decode.h"

namespace mirvo::font {

std::vector<uint32_t> decode_utf8(std::string_view text) {
    std::vector<uint32_t> out(text.size());
    const auto count = decode_utf8_into(reinterpret_cast<const uint8_t*>(text.data()),
                                        static_cast<int32_t>(text.size()), out.data());
    out.resize(size_t(count));
    return out;
}

int32_t decode_utf8_into(const uint8_t* text, int32_t length, uint32_t* out) {
    int32_t count = 0;
    const uint8_t* p = text;
    const uint8_t* const end = text + length;
    while (p < end) {
        uint32_t c = *p;
        // read_utf8 fails only on a sequence cut short, which ends the loop.
        if (c < 0x80) ++p;  // the common case first
        else if (!read_utf8(p, end, c)) break;
        out[count++] = c;
    }
    return count;
}

uint32_t single_utf8_character(std::string_view text) {
    if (text.empty()) return 0;
    const int length = utf8_sequence_length(static_cast<uint8_t>(text[0]));
    // The byte count must equal the lead's length, so a two-byte lead followed by nothing returns
    // 0.
    if (size_t(length) != text.size()) return 0;
    for (int k = 1; k < length; ++k)
        if ((static_cast<uint8_t>(text[k]) & 0xC0) != 0x80) return 0;  // malformed
    return decode_utf8(text).front();
}

}  // namespace mirvo::font
