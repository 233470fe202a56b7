#include "font/utf8_decode.h"

namespace mirvo::font {

std::vector<uint32_t> decode_utf8(std::string_view text) {
    std::vector<uint32_t> out;
    size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<uint8_t>(text[i]);
        const int length = utf8_sequence_length(b);
        if (i + size_t(length) > text.size()) break;
        uint32_t value = utf8_lead_value(b, length);
        for (int k = 1; k < length; ++k) value = (value << 6) | (static_cast<uint8_t>(text[i + k]) ^ 0x80u);
        out.push_back(value);
        i += size_t(length);
    }
    return out;
}

int32_t decode_utf8_into(const uint8_t* text, int32_t length, uint32_t* out) {
    int32_t count = 0;
    int32_t i = 0;
    while (i < length) {
        const uint8_t b = text[i];
        if (b < 0x80) {  // the common case first
            out[count++] = b;
            ++i;
            continue;
        }
        if (b >= 0xC0 && b <= 0xDF) {  // two bytes: Latin, Greek, Cyrillic
            if (i + 2 > length) break;
            out[count++] = (b ^ 0xC0u) << 6 | (text[i + 1] ^ 0x80u);
            i += 2;
            continue;
        }
        const int n = utf8_sequence_length(b);
        if (i + n > length) break;
        uint32_t value = utf8_lead_value(b, n);
        for (int k = 1; k < n; ++k) value = (value << 6) | (text[i + k] ^ 0x80u);
        out[count++] = value;
        i += n;
    }
    return count;
}

uint32_t single_utf8_character(std::string_view text) {
    if (text.empty()) return 0;
    const int length = utf8_sequence_length(static_cast<uint8_t>(text[0]));
    if (size_t(length) != text.size()) return 0;
    for (int k = 1; k < length; ++k)
        if ((static_cast<uint8_t>(text[k]) & 0xC0) != 0x80) return 0;  // malformed
    return decode_utf8(text).front();
}

}  // namespace mirvo::font
