// Fonts made by hand for the text tests, with metrics easy to add up: every glyph
// 10 units wide unless named otherwise, the space 5, an 8 x 12 image one unit right
// of the pen and two below the line's top. All images share one texture ("font"),
// and each glyph's u_left is its character code, so a drawn quad says which glyph it is.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <map>
#include <vector>

#include "mft_test_support.h"
#include "mirvo/font.h"

namespace mirvo::test {

struct TextFont : OwnedFont {
    static inline char texture_token = 0;  // the shared texture's handle

    // base 12, height 14, line height 16.
    TextFont(bool utf8, const std::vector<int32_t>& ids) {
        this->utf8 = utf8;
        base = 12;
        height = 14;
        line_height = 16;
        scale = 1.0f;
        font::reset_glyph_table(this, static_cast<int32_t>(ids.size()));
        for (size_t i = 0; i < ids.size(); ++i) {
            Glyph& g = glyphs[i];
            g.id = ids[i];
            g.advance = ids[i] == ' ' ? 5 : 10;
            g.x_offset = 1;
            g.y_offset = 2;
            if (!utf8) g.kerning = static_cast<int8_t*>(std::calloc(ids.size(), 1));
            if (ids[i] == ' ' || ids[i] < 32) continue;  // no image
            g.image.width = 8;
            g.image.height = 12;
            g.image.state = MV_BITMAP_READY;
            g.image.hw.loaded = 1;
            g.image.hw.u_left = static_cast<float>(ids[i]);
            g.image.hw.v_top = 0.0f;
            g.image.hw.u_right = static_cast<float>(ids[i]) + 0.5f;
            g.image.hw.v_bottom = 1.0f;
            g.image.hw.renderer_data = &texture_token;
        }
    }

    // A single-byte font of 256 glyphs where 'W' is 14 wide and 'A' after 'V' is
    // kerned by -2 (and 'o' after 'T' by -3).
    static std::vector<int32_t> byte_ids() {
        std::vector<int32_t> ids(256);
        for (int32_t i = 0; i < 256; ++i) ids[i] = i;
        return ids;
    }
    static TextFont* single_byte() {
        auto* font = new TextFont(false, byte_ids());
        font->glyphs['W'].advance = 14;
        font->glyphs['A'].kerning['V'] = -2;
        font->glyphs['o'].kerning['T'] = -3;
        return font;
    }

    // A UTF-8 font of the ASCII letters, digits, space, bar and punctuation, the
    // Finnish letters ä and ö (two bytes), Greek alpha and omega (two bytes), the euro
    // sign (three), a CJK character 中 (three) and 😀 (four). Code points are kept in
    // a shuffled order, with a second 'x' glyph later in the table that must never win.
    static TextFont* utf8_font() {
        std::vector<int32_t> ids = {0x1F600, 0x4E2D, 0x20AC, 0x3A9, 0x3B1, 0xF6, 0xE4, 0x3002};
        for (int32_t c = 32; c < 127; ++c) ids.push_back(c);
        ids.push_back('x');
        auto* font = new TextFont(true, ids);
        font->glyphs[ids.size() - 1].advance = 99;  // the duplicate 'x'
        return font;
    }
};

}  // namespace mirvo::test
