// Arbitrary bytes as a font file. The reader either fails or gives a table whose
// glyphs have full kerning rows (every glyph of a table of up to 256, else only
// those the file holds, so that the rows' memory follows the file's size) and
// images of the size they report; it never reads past the file, and everything it
// allocated is freed with the font.
#include <cstdint>
#include <cstring>
#include <vector>

#include "font/font_memory.h"
#include "font/mft_format.h"
#include "memory_file.h"

namespace {

void require(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace mirvo;
    test::MemoryFile file(std::vector<uint8_t>(data, data + size));
    Font font{};
    const bool read = font::read_mft_from(&font, file.handle(), "fuzz.mft");
    require(file.position() <= static_cast<int32_t>(size));
    if (read) {
        require(font.glyph_count >= 0);
        require(font.glyph_count == 0 || font.glyphs != nullptr);
        uint32_t sum = 0;
        size_t kerning_bytes = 0;
        for (int32_t i = 0; i < font.glyph_count; ++i) {
            const Glyph& g = font.glyphs[i];
            require(g.kerning != nullptr || font.glyph_count > 256);
            if (g.kerning != nullptr) {
                sum += static_cast<uint8_t>(g.kerning[font.glyph_count - 1]);
                kerning_bytes += size_t(font.glyph_count);
            }
            require((g.image.pixels != nullptr) == (g.image.width > 0 && g.image.height > 0));
            if (g.image.pixels != nullptr) {
                const size_t bytes = size_t(g.image.width) * size_t(g.image.height) * 4;
                sum += reinterpret_cast<const volatile uint8_t*>(g.image.pixels)[bytes - 1];
            }
        }
        require(font.glyph_count <= 256 || kerning_bytes <= size);
        (void)sum;
    }
    font::free_font(&font);
    return 0;
}
