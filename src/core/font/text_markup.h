// Inline markup in text: "||" is a literal bar; a bar followed by anything else opens
// a tag that runs to the next bar (consumed) or the end of the line. The tag's first
// character picks its kind: i an inline image, s a scale, anything else a colour.
// The readers work on bytes (single-byte fonts) and on code points (UTF-8 fonts)
// alike, and never look outside the range they are given.
#pragma once

#include <array>
#include <cstdint>

#include "mirvo/bitmap.h"

namespace mirvo::font {

constexpr uint32_t kBar = '|';

// Space, tab, line feed and carriage return.
template <typename C>
constexpr bool is_blank(C c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

enum class TagKind : uint8_t { kImage, kScale, kColour };

// A tag opened by the bar at `bar`: its content [first, last) after the kind
// character's bar, and the position after it (past the closing bar when there is one).
struct TagSpan {
    int32_t first;
    int32_t last;
    int32_t next;
    TagKind kind;
};

template <typename C>
TagSpan read_tag(const C* text, int32_t bar, int32_t end) {
    TagSpan tag{bar + 1, end, end, TagKind::kColour};
    for (int32_t i = bar + 1; i < end; ++i) {
        if (text[i] == kBar) {
            tag.last = i;
            tag.next = i + 1;
            break;
        }
        if (text[i] == '\n') {  // the end of the line cuts the tag; the line feed stays
            tag.last = tag.next = i;
            break;
        }
    }
    if (tag.first < tag.last) {
        const C kind = text[tag.first];
        if (kind == 'i' || kind == 'I') tag.kind = TagKind::kImage;
        if (kind == 's' || kind == 'S') tag.kind = TagKind::kScale;
    }
    return tag;
}

// A colour from markup: three (or four, with alpha) bytes.
struct MarkupColour {
    uint8_t red = 0, green = 0, blue = 0, alpha = 0;
    bool has_alpha = false;
};

// Each byte's value as a hexadecimal digit (either case); 16 for any other byte.
inline constexpr std::array<uint8_t, 256> kHexValues = [] {
    std::array<uint8_t, 256> values{};
    values.fill(16);
    for (int c = '0'; c <= '9'; ++c) values[size_t(c)] = static_cast<uint8_t>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c) values[size_t(c)] = static_cast<uint8_t>(c - 'a' + 10);
    for (int c = 'A'; c <= 'F'; ++c) values[size_t(c)] = static_cast<uint8_t>(c - 'A' + 10);
    return values;
}();

// The usual colour tag, six hexadecimal digits and the closing bar, read at once
// from `p` (just past the opening bar), as read_colour reads it; false for any other
// form.
inline bool read_short_colour_tag(const uint8_t* p, const uint8_t* end, MarkupColour& colour) {
    if (end - p < 7 || p[6] != kBar) return false;
    uint32_t digits[6];
    uint32_t all = 0;
    for (int k = 0; k < 6; ++k) all |= digits[k] = kHexValues[p[k]];
    if (all >= 16) return false;
    colour = MarkupColour{};
    colour.red = static_cast<uint8_t>(digits[0] * 16 + digits[1]);
    colour.green = static_cast<uint8_t>(digits[2] * 16 + digits[3]);
    colour.blue = static_cast<uint8_t>(digits[4] * 16 + digits[5]);
    return true;
}

// An optional '#', then hexadecimal pairs red, green, blue and, when a seventh
// character is there, alpha. Digits are read without regard to case; any other
// character, and any character missing from the range, counts as 0.
MarkupColour read_colour(const uint8_t* text, int32_t first, int32_t last);
MarkupColour read_colour(const uint32_t* text, int32_t first, int32_t last);

// The value of the attribute `key` ("scale=" and so on) inside [first, last): the
// characters after it up to the next blank or the range's end, as text (at most
// 511 characters, code points above 127 as '?'). False when the key is not there.
bool read_attribute(const uint8_t* text, int32_t first, int32_t last, const char* key,
                    char (&value)[512]);
bool read_attribute(const uint32_t* text, int32_t first, int32_t last, const char* key,
                    char (&value)[512]);

// The value of a scale tag: up to 15 characters after "scale=", read as a number;
// false when the tag holds no "scale=".
bool read_scale_tag(const uint8_t* text, const TagSpan& tag, float& value);
bool read_scale_tag(const uint32_t* text, const TagSpan& tag, float& value);

// An image tag's attributes.
struct ImageTag {
    char name[512] = {};
    bool named = false;  // the tag holds a name between two single quotes
    float scale = 1.0f;
    float angle = 0.0f;  // radians
    int32_t offset = 0;
    bool coloured = false;
    MarkupColour colour;
};
ImageTag read_image_tag(const uint8_t* text, const TagSpan& tag);
ImageTag read_image_tag(const uint32_t* text, const TagSpan& tag);

// A number read the way the C library's atof and atoi read one: leading blanks and
// a sign allowed, reading stops at the first character that does not belong; 0 when
// nothing could be read. Independent of the process's locale.
float markup_float(const char* text);
int32_t markup_int(const char* text);

// The bitmap an image tag names, through the bitmap manager unless a test replaced
// the lookup; null when there is none.
using ImageLookup = Bitmap* (*)(const char* name);
Bitmap* find_inline_image(const char* name);
void set_image_lookup(ImageLookup lookup);  // null: the bitmap manager again
// Forgets the inline images that could not be had (a new run in the same process).
void forget_failed_inline_images();

}  // namespace mirvo::font
