// Glyph indexes of UTF-8 fonts: a direct table for the first code points and a
// sorted list for the rest, so that a character costs one look-up rather than a
// search of the whole table.
#include "font/text_glyphs.h"
#include "font/text_layout.h"
#include "font/utf8_decode.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace mirvo::font {

namespace {

constexpr int kIndexes = 4;         // fonts whose index is kept

// What the direct table holds for an id no glyph has: a glyph whose id matches no
// code point, so that a look-up checks the id alone.
const Glyph kNoGlyph = [] {
    Glyph none{};
    none.id = -1;
    return none;
}();

struct GlyphIndex {
    const Font* font = nullptr;
    const Glyph* glyphs = nullptr;
    int32_t glyph_count = 0;
    std::array<const Glyph*, kDirectGlyphs> direct{};  // the first glyph of each id, or kNoGlyph
    std::vector<std::pair<uint32_t, int32_t>> others;  // (id, first index), by id
    unsigned last_use = 0;

    void build(const Font* f) {
        font = f;
        glyphs = f->glyphs;
        glyph_count = f->glyph_count;
        direct.fill(&kNoGlyph);
        others.clear();
        for (int32_t i = 0; i < glyph_count; ++i) {
            const auto id = static_cast<uint32_t>(glyphs[i].id);
            if (id < kDirectGlyphs) {
                if (direct[id] == &kNoGlyph) direct[id] = &glyphs[i];
            } else {
                others.emplace_back(id, i);
            }
        }
        // Stable: of equal ids the first in table order stays first.
        std::stable_sort(others.begin(), others.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        others.erase(std::unique(others.begin(), others.end(),
                                 [](const auto& a, const auto& b) { return a.first == b.first; }),
                     others.end());
    }

    // The glyph the index gives for `id`: inside the table it was built for (which
    // serves() has matched to the font's), kNoGlyph, or null. It may be stale: the
    // caller checks its id.
    const Glyph* lookup(uint32_t id) const {
        if (id < kDirectGlyphs) return direct[id];
        const auto it = std::lower_bound(others.begin(), others.end(), id,
                                         [](const auto& entry, uint32_t v) { return entry.first < v; });
        return it != others.end() && it->first == id ? &glyphs[it->second] : nullptr;
    }

    bool serves(const Font* f) const {
        return font == f && glyphs == f->glyphs && glyph_count == f->glyph_count;
    }
};

// Text is measured and drawn on the main thread; other threads that measure get
// their own indexes.
thread_local std::array<GlyphIndex, kIndexes> t_indexes;
thread_local unsigned t_clock = 0;
thread_local GlyphIndex* t_last = nullptr;

GlyphIndex& index_for(const Font* font) {
    if (t_last != nullptr && t_last->serves(font)) return *t_last;
    GlyphIndex* found = nullptr;
    for (GlyphIndex& index : t_indexes)
        if (index.serves(font)) found = &index;
    if (found == nullptr) {
        found = &t_indexes[0];
        for (GlyphIndex& index : t_indexes)
            if (index.last_use < found->last_use) found = &index;
        found->build(font);
    }
    found->last_use = ++t_clock;
    t_last = found;
    return *found;
}

const Glyph* search(const Font* font, uint32_t code_point) {
    for (int32_t i = 0; i < font->glyph_count; ++i)
        if (static_cast<uint32_t>(font->glyphs[i].id) == code_point) return &font->glyphs[i];
    return nullptr;
}

}  // namespace

const Glyph* find_glyph(const Font* font, uint32_t code_point) {
    if (font->glyphs == nullptr || font->glyph_count <= 0) return nullptr;
    GlyphIndex& index = index_for(font);
    const Glyph* found = index.lookup(code_point);
    if (found != nullptr && static_cast<uint32_t>(found->id) == code_point) return found;
    // Not in the index, or the index is stale (the table was changed in place): the
    // table itself decides, and a table that has it gets its index built again.
    const Glyph* glyph = search(font, code_point);
    if (glyph != nullptr) index.build(font);
    return glyph;
}

GlyphFinder::GlyphFinder(const Font* font)
    : font_(font), direct_(index_for(font).direct.data()) {}

// A character past the direct table, or one it does not give (stale index, missing
// glyph): find_glyph decides, and may build the index again.
const Glyph* GlyphFinder::find_slowly(uint32_t code_point) {
    const Glyph* found = find_glyph(font_, code_point);
    direct_ = index_for(font_).direct.data();
    return found;
}

int32_t decode_utf8_glyphs(const Font* font, const uint8_t* text, int32_t length,
                           uint32_t* code_points, const Glyph** glyphs) {
    if (font->glyphs == nullptr || font->glyph_count <= 0) {
        const int32_t count = decode_utf8_into(text, length, code_points);
        for (int32_t i = 0; i < count; ++i) glyphs[i] = nullptr;
        return count;
    }
    GlyphFinder finder(font);
    int32_t count = 0;
    const uint8_t* p = text;
    const uint8_t* const end = text + length;
    while (p < end) {
        uint32_t c = *p;
        if (c < 0x80) ++p;
        else if (!read_utf8(p, end, c)) break;
        code_points[count] = c;
        glyphs[count++] = finder.find(c);
    }
    return count;
}

void forget_glyph_indexes() {
    for (GlyphIndex& index : t_indexes) index = GlyphIndex{};
    t_last = nullptr;
}

}  // namespace mirvo::font
