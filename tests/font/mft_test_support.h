// Helpers of the font file tests: little-endian byte building, fonts that free what
// they hold, and pixels read by channel in either buffer order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "font/font_memory.h"
#include "mirvo/font.h"

namespace mirvo::test {

struct ByteWriter {
    std::vector<uint8_t> bytes;
    template <typename T>
    ByteWriter& put(T value) {
        for (size_t i = 0; i < sizeof(T); ++i) bytes.push_back(uint8_t(uint64_t(value) >> (8 * i)));
        return *this;
    }
    ByteWriter& text(const std::string& s) {
        bytes.insert(bytes.end(), s.begin(), s.end());
        bytes.push_back(0);
        return *this;
    }
    ByteWriter& fill(size_t count, uint8_t value) {
        bytes.insert(bytes.end(), count, value);
        return *this;
    }
};

struct OwnedFont : Font {
    OwnedFont() : Font{} {}
    ~OwnedFont() { font::free_font(this); }
    OwnedFont(const OwnedFont&) = delete;
    OwnedFont& operator=(const OwnedFont&) = delete;
};

}  // namespace mirvo::test
