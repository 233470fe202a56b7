// Reading the tags of inline markup: colours, attributes, scale and image tags.
#include "font/text_markup.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <mutex>
#include <numbers>
#include <string>
#include <unordered_set>

#include "mirvo/levels.h"
#include "resources/bitmap_manager.h"
#include "runtime/log.h"

namespace mirvo::font {

namespace {

ImageLookup g_image_lookup = nullptr;

// A character's value as a hexadecimal digit; 0 for any other character.
template <typename C>
uint32_t hex_value(C c) {
    const auto code = static_cast<uint32_t>(c);
    return code < kHexValues.size() ? kHexValues[code] & 0x0Fu : 0;
}

template <typename C>
uint8_t hex_pair(const C* text, int32_t i) {
    return static_cast<uint8_t>(hex_value(text[i]) * 16 + hex_value(text[i + 1]));
}

// A digit that may lie outside [.., last): 0 there.
template <typename C>
uint32_t hex_value_before(const C* text, int32_t i, int32_t last) {
    return i < last ? hex_value(text[i]) : 0;
}

template <typename C>
MarkupColour colour_from(const C* text, int32_t first, int32_t last) {
    if (first < last && text[first] == '#') ++first;
    MarkupColour colour;
    if (last - first >= 6) {  // the usual case: every digit of the colour there
        colour.red = hex_pair(text, first);
        colour.green = hex_pair(text, first + 2);
        colour.blue = hex_pair(text, first + 4);
    } else {
        uint8_t* channels[] = {&colour.red, &colour.green, &colour.blue};
        for (int32_t k = 0; k < 3; ++k)
            *channels[k] = static_cast<uint8_t>(hex_value_before(text, first + 2 * k, last) * 16 +
                                                hex_value_before(text, first + 2 * k + 1, last));
    }
    if (first + 6 < last) {
        colour.has_alpha = true;
        colour.alpha = static_cast<uint8_t>(hex_value(text[first + 6]) * 16 +
                                            hex_value_before(text, first + 7, last));
    }
    return colour;
}

// Where `key` starts inside [first, last), or -1.
template <typename C>
int32_t find_key(const C* text, int32_t first, int32_t last, const char* key) {
    const auto length = static_cast<int32_t>(std::strlen(key));
    for (int32_t i = first; i + length <= last; ++i) {
        int32_t k = 0;
        while (k < length && text[i + k] == static_cast<uint8_t>(key[k])) ++k;
        if (k == length) return i;
    }
    return -1;
}

template <typename C>
void copy_value(const C* text, int32_t from, int32_t last, int32_t limit, char (&value)[512]) {
    int32_t n = 0;
    for (int32_t i = from; i < last && n < limit && n < 511 && !is_blank(text[i]); ++i)
        value[n++] = text[i] < 128 ? static_cast<char>(text[i]) : '?';
    value[n] = 0;
}

template <typename C>
bool attribute_from(const C* text, int32_t first, int32_t last, const char* key,
                    char (&value)[512]) {
    const int32_t at = find_key(text, first, last, key);
    if (at < 0) return false;
    copy_value(text, at + static_cast<int32_t>(std::strlen(key)), last, 511, value);
    return true;
}

template <typename C>
bool scale_from(const C* text, const TagSpan& tag, float& value) {
    const int32_t at = find_key(text, tag.first, tag.last, "scale=");
    if (at < 0) return false;
    char digits[512];
    copy_value(text, at + 6, tag.last, 15, digits);
    value = markup_float(digits);
    return true;
}

template <typename C>
ImageTag image_from(const C* text, const TagSpan& tag) {
    ImageTag image;
    int32_t open = -1;
    for (int32_t i = tag.first; i < tag.last; ++i) {
        if (text[i] != '\'') continue;
        if (open < 0) {
            open = i;
            continue;
        }
        int32_t n = 0;
        for (int32_t k = open + 1; k < i && n < 511; ++k)
            image.name[n++] = text[k] < 128 ? static_cast<char>(text[k]) : '?';
        image.name[n] = 0;
        image.named = true;
        break;
    }
    char value[512];
    if (attribute_from(text, tag.first, tag.last, "scale=", value)) image.scale = markup_float(value);
    if (attribute_from(text, tag.first, tag.last, "angle=", value))
        image.angle = markup_float(value) * std::numbers::pi_v<float> / 180.0f;
    if (attribute_from(text, tag.first, tag.last, "offset=", value))
        image.offset = markup_int(value);
    const int32_t colour_at = find_key(text, tag.first, tag.last, "color=");
    if (colour_at >= 0) {
        int32_t end = colour_at + 6;
        while (end < tag.last && !is_blank(text[end])) ++end;
        image.coloured = true;
        image.colour = colour_from(text, colour_at + 6, end);
    }
    return image;
}

// Leading blanks of a number as the C library skips them.
const char* skip_space(const char* text) {
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
    return text;
}

}  // namespace

MarkupColour read_colour(const uint8_t* text, int32_t first, int32_t last) {
    return colour_from(text, first, last);
}
MarkupColour read_colour(const uint32_t* text, int32_t first, int32_t last) {
    return colour_from(text, first, last);
}

bool read_attribute(const uint8_t* text, int32_t first, int32_t last, const char* key,
                    char (&value)[512]) {
    return attribute_from(text, first, last, key, value);
}
bool read_attribute(const uint32_t* text, int32_t first, int32_t last, const char* key,
                    char (&value)[512]) {
    return attribute_from(text, first, last, key, value);
}

bool read_scale_tag(const uint8_t* text, const TagSpan& tag, float& value) {
    return scale_from(text, tag, value);
}
bool read_scale_tag(const uint32_t* text, const TagSpan& tag, float& value) {
    return scale_from(text, tag, value);
}

ImageTag read_image_tag(const uint8_t* text, const TagSpan& tag) {
    return image_from(text, tag);
}
ImageTag read_image_tag(const uint32_t* text, const TagSpan& tag) {
    return image_from(text, tag);
}

float markup_float(const char* text) {
    text = skip_space(text);
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    // Read as a double, so a value too small for a float reads as 0 (as the C
    // library's atof gives) and only a too large one as infinity.
    double value = 0.0;
    const char* end_of_text = text + std::strlen(text);
    const auto [end, error] = std::from_chars(text, end_of_text, value, std::chars_format::general);
    if (error == std::errc::result_out_of_range) {
        // Out of a double's range: too small when the exponent is negative.
        const char* e = std::find_if(text, end_of_text, [](char c) { return c == 'e' || c == 'E'; });
        value = e + 1 < end_of_text && e[1] == '-' ? 0.0 : HUGE_VAL;
    } else if (error != std::errc{} || end == text) {
        value = 0.0;
    }
    const float result = std::fabs(value) > FLT_MAX ? HUGE_VALF : static_cast<float>(value);
    return negative ? -result : result;
}

int32_t markup_int(const char* text) {
    text = skip_space(text);
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        if (value > INT32_MAX) {  // out of range: the largest value, as strtol gives
            value = INT32_MAX;
            break;
        }
    }
    return static_cast<int32_t>(negative ? -value : value);
}

namespace {

// Inline images that could not be had, remembered here rather than in the bitmap
// table: a text drawn every frame tries each name once, and names that are never
// found take no entry a game's own bitmaps need. Bounded: past the limit the list
// starts again.
constexpr size_t kFailedImagesKept = 4096;
std::mutex g_failed_mutex;
std::unordered_set<std::string> g_failed_images;

bool failed_before(const char* name) {
    std::lock_guard lock(g_failed_mutex);
    return g_failed_images.count(name) != 0;
}

void remember_failed(const char* name) {
    std::lock_guard lock(g_failed_mutex);
    if (g_failed_images.size() >= kFailedImagesKept) g_failed_images.clear();
    g_failed_images.emplace(name);
}

}  // namespace

Bitmap* find_inline_image(const char* name) {
    if (g_image_lookup != nullptr) return g_image_lookup(name);
    if (name == nullptr) return nullptr;
    // A bitmap the game made or loaded since is used whatever failed before.
    if (resources::GetBitmapEx(name, MV_CACHE_QUERY) != nullptr) return resources::GetBitmap(name);
    if (failed_before(name)) return nullptr;
    // A name with no entry yet takes one only when its file is there.
    if (!resources::bitmap_file_found(name)) {
        runtime::Log(MV_LEVEL_WARNING, "Inline image '%s' not found; texts show nothing in its place.\n", name);
        remember_failed(name);
        return nullptr;
    }
    Bitmap* image = resources::GetBitmap(name);
    if (image == nullptr) remember_failed(name);  // the table is full
    return image;
}

void forget_failed_inline_images() {
    std::lock_guard lock(g_failed_mutex);
    g_failed_images.clear();
}

void set_image_lookup(ImageLookup lookup) {
    g_image_lookup = lookup;
}

}  // namespace mirvo::font
