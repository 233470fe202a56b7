// Arbitrary bytes as text to measure and lay out with a fixed single-byte font and
// a fixed UTF-8 font: markup of every kind (cut, malformed, images found and not),
// any UTF-8 and any length. Layout must stay inside the text, keep its lines in
// order and within the table, and measuring must give finite sizes.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "font/font_memory.h"
#include "font/text.h"
#include "font/text_draw_unwrapped.h"
#include "font/text_format.h"
#include "font/text_glyphs.h"
#include "font/text_layout.h"
#include "font/text_markup.h"
#include "font/text_state.h"
#include "font/utf8_decode.h"

namespace {

void require(bool condition) {
    if (!condition) __builtin_trap();
}

// Glyph n advances n % 13 + 1 units (the space 4), kerned by (n + p) % 5 - 2 after p.
struct FixedFont {
    Font font{};
    FixedFont(bool utf8) {
        font.utf8 = utf8;
        font.base = 10;
        font.height = 12;
        font.line_height = 14;
        font.scale = 1.0f;
        const int32_t count = utf8 ? 300 : 256;
        mirvo::font::reset_glyph_table(&font, count);
        for (int32_t i = 0; i < count; ++i) {
            Glyph& g = font.glyphs[i];
            g.id = utf8 ? (i < 128 ? i : 0x370 + i) : i;  // Greek and beyond for UTF-8
            g.advance = static_cast<int16_t>(i == ' ' ? 4 : i % 13 + 1);
            g.image.width = 6;
            g.image.height = 9;
            if (utf8) continue;
            g.kerning = static_cast<int8_t*>(std::malloc(static_cast<size_t>(count)));
            for (int32_t p = 0; p < count; ++p) g.kerning[p] = static_cast<int8_t>((i + p) % 5 - 2);
        }
    }
    ~FixedFont() { mirvo::font::free_font(&font); }
};

Bitmap g_image = [] {
    Bitmap image{};
    image.width = 20;
    image.height = 20;
    return image;
}();
Bitmap* lookup(const char* name) {
    require(std::strlen(name) < 512);
    return name[0] == 'a' ? &g_image : nullptr;
}

void check_lines(const mirvo::font::LineTable& lines, int32_t length, int32_t capacity) {
    require(lines.count >= 0 && lines.count <= capacity);
    int32_t previous_end = 0;
    for (int32_t i = 0; i < lines.count; ++i) {
        require(lines.start[i] >= previous_end);
        require(lines.start[i] <= lines.end[i] && lines.end[i] <= length);
        previous_end = lines.end[i];
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace mirvo::font;
    static FixedFont bytes(false), utf8(true);
    static mirvo::font::LineTable lines;
    set_image_lookup(&lookup);
    if (size < 2) return 0;
    // The first byte picks the wrap limit, the second the text scale; the rest is text.
    const int32_t limit = data[0] == 255 ? 64000 : data[0] * 2;
    const float scale = 0.25f + static_cast<float>(data[1] % 16) * 0.25f;
    const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    const auto* chars = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());

    layout_single_byte(chars, length, &bytes.font, limit, kSingleByteDrawLines, lines);
    check_lines(lines, length, kSingleByteDrawLines);

    std::vector<uint32_t> points(text.size() + 1);
    const int32_t count = decode_utf8_into(chars, length, points.data());
    require(count >= 0 && count <= length);
    // Decoded and looked up in one pass: the same code points, each with the glyph
    // the look-up of a single character finds.
    std::vector<uint32_t> points_too(text.size() + 1);
    std::vector<const Glyph*> glyphs(text.size() + 1);
    require(decode_utf8_glyphs(&utf8.font, chars, length, points_too.data(), glyphs.data()) == count);
    for (int32_t i = 0; i < count; ++i)
        require(points_too[size_t(i)] == points[size_t(i)] &&
                glyphs[size_t(i)] == find_glyph(&utf8.font, points[size_t(i)]));
    layout_utf8(points.data(), glyphs.data(), count, &utf8.font, limit, kUtf8DrawLines, lines);
    check_lines(lines, count, kUtf8DrawLines);

    // Read for drawing in one pass: where the reading goes through, the glyphs of
    // the drawn characters in order, and the line feeds and colour tags between them.
    std::vector<const Glyph*> read_glyphs(text.size() + 1);
    std::vector<uint32_t> read_points(text.size() + 1);
    std::vector<TextEvent> events(text.size() + 1);
    // Given up (here at a limit of a few characters, or for the text itself), the
    // reading leaves the start of the general decoding in place.
    UnwrappedUtf8 given_up{read_glyphs.data(), read_points.data(), events.data()};
    if (!read_unwrapped_utf8(&utf8.font, chars, length, limit, given_up)) {
        const int32_t done = given_up.resume_count;
        require(done >= 0 && done <= count && given_up.resume_bytes >= 0 && given_up.resume_bytes <= length);
        require(done + decode_utf8_glyphs(&utf8.font, chars + given_up.resume_bytes,
                                          length - given_up.resume_bytes, read_points.data() + done,
                                          read_glyphs.data() + done) == count);
        require(std::equal(points.begin(), points.begin() + count, read_points.begin()));
        require(std::equal(glyphs.begin(), glyphs.begin() + count, read_glyphs.begin()));
    }
    UnwrappedUtf8 read{read_glyphs.data(), read_points.data(), events.data()};
    if (read_unwrapped_utf8(&utf8.font, chars, length, INT32_MAX, read)) {
        std::vector<const Glyph*> drawn;
        std::vector<TextEvent> expected;
        for (int32_t i = 0; i < count;) {
            const uint32_t c = points[size_t(i)];
            if (c == '\n') {
                expected.push_back({int32_t(drawn.size()), true, {}});
                ++i;
            } else if (c != mirvo::font::kBar) {
                drawn.push_back(glyphs[size_t(i++)]);
            } else if (i + 1 >= count) {
                break;  // a bar at the end ends the text
            } else if (points[size_t(i) + 1] == mirvo::font::kBar) {
                drawn.push_back(glyphs[size_t(i)]);
                i += 2;
            } else {
                const TagSpan tag = read_tag(points.data(), i, count);
                require(tag.kind == TagKind::kColour);
                if (tag.first < tag.last)
                    expected.push_back({int32_t(drawn.size()), false,
                                        read_colour(points.data(), tag.first, tag.last)});
                i = tag.next;
            }
        }
        require(read.glyph_count == int32_t(drawn.size()) && read.event_count == int32_t(expected.size()));
        require(std::equal(drawn.begin(), drawn.end(), read_glyphs.begin()));
        for (size_t e = 0; e < expected.size(); ++e) {
            const TextEvent& a = events[e];
            const TextEvent& b = expected[e];
            require(a.at == b.at && a.line_feed == b.line_feed && a.colour.red == b.colour.red &&
                    a.colour.green == b.colour.green && a.colour.blue == b.colour.blue &&
                    a.colour.alpha == b.colour.alpha && a.colour.has_alpha == b.colour.has_alpha);
        }
    }

    // Drawn in one pass where it can be and the general way: the same widths.
    SetTextWrapWidth(static_cast<float>(limit));
    SetTextTransform(1.0f, 1.0f, 0.0f);
    const std::string drawn = text.substr(0, std::strlen(text.c_str()));
    for (Font* font : {&bytes.font, &utf8.font}) {
        set_unwrapped_drawing(true);
        const float one_pass = DrawText(font, 0.5f, 0.5f, "%s", drawn.c_str());
        set_unwrapped_drawing(false);
        const float general = DrawText(font, 0.5f, 0.5f, "%s", drawn.c_str());
        set_unwrapped_drawing(true);
        require(one_pass == general);
    }

    // Measured through the interface functions, the text as an argument.
    SetTextWrapWidth(static_cast<float>(limit));
    SetTextTransform(scale, scale, 0.0f);
    const std::string bounded = text.substr(0, std::strlen(text.c_str()));
    for (Font* font : {&bytes.font, &utf8.font}) {
        float width = -1, height = -1;
        GetTextSize(font, &width, &height, "%s", bounded.c_str());
        require(std::isfinite(width) && width >= 0);
        require(std::isfinite(height) && height >= 0);
    }
    return 0;
}
