#include "font/text_unwrapped_utf8.h"

#include <array>

#include "font/text_glyphs.h"
#include "font/utf8_decode.h"

namespace mirvo::font {

namespace {

// What a byte starts: a plain ASCII character (not a bar, not a line feed), a
// two-byte sequence, or anything else.
enum ByteKind : uint8_t { kPlainAscii, kTwoByteLead, kOtherByte };
constexpr std::array<uint8_t, 256> kByteKinds = [] {
    std::array<uint8_t, 256> kinds{};
    for (int b = 0x80; b < 0x100; ++b)
        kinds[size_t(b)] = b >= 0xC0 && b <= 0xDF ? kTwoByteLead : kOtherByte;
    kinds[kBar] = kOtherByte;
    kinds['\n'] = kOtherByte;
    return kinds;
}();

// Plain characters read between two checks of the advances against the limit, so
// that text the limit wraps is given up early.
constexpr int64_t kCheckEvery = 16;

}  // namespace

bool read_unwrapped_utf8(const Font* font, const uint8_t* text, int32_t length, int32_t limit,
                         UnwrappedUtf8& out) {
    if (font->glyphs == nullptr || font->glyph_count <= 0) return false;
    GlyphFinder finder(font);
    const Glyph* const* direct = finder.direct();
    const Glyph** glyph = out.glyphs;
    uint32_t* code_point = out.code_points;  // kept with `glyph` while one follows the other
    TextEvent* event = out.events;
    const auto at = [&] { return static_cast<int32_t>(glyph - out.glyphs); };
    // Until the first character that is not plain, every code point has its glyph.
    bool one_to_one = true;
    const auto resume_here = [&](const uint8_t* from) {
        if (!one_to_one) return;
        out.resume_bytes = static_cast<int32_t>(from - text);
        out.resume_count = at();
        one_to_one = false;
    };
    int64_t advances = 0;
    const uint8_t* p = text;
    const uint8_t* const end = text + length;
    while (p < end) {
        // A run of plain characters: ASCII or two bytes, found in the direct table.
        const uint8_t* const checked = end - p > kCheckEvery ? p + kCheckEvery : end;
        while (p < checked) {
            uint32_t c = *p;
            int32_t n = 1;
            if (kByteKinds[c] != kPlainAscii) {
                if (kByteKinds[c] != kTwoByteLead || end - p < 2) break;
                c = (c ^ 0xC0u) << 6 | (p[1] ^ 0x80u);
                // Past the table, or an overlong form of ASCII (a bar or line feed
                // among them): taken one by one below.
                if (c - 0x80u >= kDirectGlyphs - 0x80u) break;
                n = 2;
            }
            const Glyph* found = direct[c];
            if (static_cast<uint32_t>(found->id) != c) break;
            *glyph++ = found;
            *code_point++ = c;
            advances += static_cast<uint16_t>(found->advance);
            p += n;
        }
        if (advances >= limit) {
            resume_here(p);
            return false;
        }
        if (p >= checked) continue;
        resume_here(p);

        // Any other character: a line feed, a bar and what follows it, or a
        // character found the slow way.
        uint32_t c;
        if (!read_utf8(p, end, c)) break;
        if (c == '\n') {  // it ends its line, undrawn
            if (const Glyph* feed = finder.find(c))
                advances += static_cast<uint16_t>(feed->advance);
            direct = finder.direct();
            *event++ = TextEvent{at(), true, {}};
            continue;
        }
        if (c == kBar) {
            // A bar at the very end, or before a sequence cut by it, ends the text.
            const uint8_t* const content = p;
            if (p >= end || !read_utf8(p, end, c)) break;
            if (c == '\n') {  // an empty tag, cut by the line feed, which stays
                *event++ = TextEvent{at(), true, {}};
                continue;
            }
            if (c != kBar) {  // a tag, up to its closing bar or the end of its line
                MarkupColour colour;
                if (read_short_colour_tag(content, end, colour)) {
                    *event++ = TextEvent{at(), false, colour};
                    p = content + 7;
                    continue;
                }
                if (c == 'i' || c == 'I' || c == 's' || c == 'S') return false;
                const uint8_t* last = content;
                while (last < end && *last != kBar && *last != '\n') {
                    if (*last >= 0x80) return false;
                    ++last;
                }
                *event++ = TextEvent{at(), false,
                                     read_colour(content, 0, static_cast<int32_t>(last - content))};
                p = last < end && *last == kBar ? last + 1 : last;
                continue;
            }
            // "||": one bar
        }
        const Glyph* found = finder.find(c);
        direct = finder.direct();
        if (found == nullptr) return false;
        *glyph++ = found;
        ++code_point;
        advances += static_cast<uint16_t>(found->advance);
    }
    if (advances >= limit) {
        resume_here(p);
        return false;
    }
    out.glyph_count = at();
    out.event_count = static_cast<int32_t>(event - out.events);
    return true;
}

}  // namespace mirvo::font
