// Glyph indexes of UTF-8 fonts: a direct table for the first code points and a
// sorted list for the rest, so that a character costs one look-up rather than a
// search of the whole table.
#include "font/text_glyphs.h"
#include "font/text_layout.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace mirvo::font {

namespace {

constexpr uint32_t kDirect = 1024;  // code points below this are found in one step
constexpr int kIndexes = 4;         // fonts whose index is kept

struct GlyphIndex {
    const Font* font = nullptr;
    const Glyph* glyphs = nullptr;
    int32_t glyph_count = 0;
    std::array<int32_t, kDirect> direct{};
    std::vector<std::pair<uint32_t, int32_t>> others;  // (id, first index), by id
    unsigned last_use = 0;

    void build(const Font* f) {
        font = f;
        glyphs = f->glyphs;
        glyph_count = f->glyph_count;
        direct.fill(-1);
        others.clear();
        for (int32_t i = 0; i < glyph_count; ++i) {
            const auto id = static_cast<uint32_t>(glyphs[i].id);
            if (id < kDirect) {
                if (direct[id] < 0) direct[id] = i;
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

    int32_t lookup(uint32_t id) const {
        if (id < kDirect) return direct[id];
        const auto it = std::lower_bound(others.begin(), others.end(), id,
                                         [](const auto& entry, uint32_t v) { return entry.first < v; });
        return it != others.end() && it->first == id ? it->second : -1;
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
    const int32_t i = index.lookup(code_point);
    if (i >= 0 && i < font->glyph_count && static_cast<uint32_t>(font->glyphs[i].id) == code_point)
        return &font->glyphs[i];
    // Not in the index, or the index is stale (the table was changed in place): the
    // table itself decides, and a table that has it gets its index built again.
    const Glyph* glyph = search(font, code_point);
    if (glyph != nullptr) index.build(font);
    return glyph;
}

// The index is found once for the whole text; a character it does not give (stale
// index, missing glyph) is looked up one by one as find_glyph does.
void find_glyphs(const Font* font, const uint32_t* text, int32_t length, const Glyph** glyphs) {
    if (font->glyphs == nullptr || font->glyph_count <= 0) {
        for (int32_t i = 0; i < length; ++i) glyphs[i] = nullptr;
        return;
    }
    const Glyph* const table = font->glyphs;
    const auto table_count = font->glyph_count;
    const GlyphIndex* index = &index_for(font);
    for (int32_t i = 0; i < length; ++i) {
        const uint32_t code_point = text[i];
        const int32_t at = index->lookup(code_point);
        if (at >= 0 && at < table_count && static_cast<uint32_t>(table[at].id) == code_point) {
            glyphs[i] = &table[at];
            continue;
        }
        glyphs[i] = find_glyph(font, code_point);
        index = &index_for(font);
    }
}

void forget_glyph_indexes() {
    for (GlyphIndex& index : t_indexes) index = GlyphIndex{};
    t_last = nullptr;
}

}  // namespace mirvo::font
