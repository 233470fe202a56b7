// Searching eight bytes at a time: a 64-bit word is tested for the bytes that end a
// stretch, so that stretches of ordinary bytes are not looked at one by one.
#pragma once

#include <cstdint>
#include <cstring>

namespace mirvo::data {

// The word tricks below number bytes from the low end of a word.
constexpr bool kWordSearch = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

constexpr uint64_t kEveryByte = 0x0101010101010101ull;
constexpr uint64_t kHighBits = 0x8080808080808080ull;

inline uint64_t load_word(const void* from) {
    uint64_t word;
    std::memcpy(&word, from, sizeof word);
    return word;
}

inline void store_word(void* to, uint64_t word) {
    std::memcpy(to, &word, sizeof word);
}

// The high bit of each byte below the first zero byte is clear; the first zero
// byte's high bit is set (bytes above it may be set falsely, so take the lowest).
inline uint64_t zero_bytes(uint64_t word) {
    return (word - kEveryByte) & ~word & kHighBits;
}

inline uint64_t bytes_equal(uint64_t word, unsigned char byte) {
    return zero_bytes(word ^ (kEveryByte * byte));
}

// Index (0 to 7) of the lowest byte flagged in a non-zero mask.
inline int32_t first_flagged(uint64_t mask) {
    return __builtin_ctzll(mask) >> 3;
}

}  // namespace mirvo::data
