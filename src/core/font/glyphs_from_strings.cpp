/*
 * Builds a font's glyph table from the characters a strings file uses, so that the font holds only
 * what its texts can draw. It reads the file's STRINGS array and marks each byte of every node's
 * from text and each code point of its to text. It then adds the fixed characters and one
 * character from each additional node. Marks cover code points up to 0xFFFF. The table is sized to
 * the number marked and filled with their ids in ascending order.
 */
#include <cstring>
#include <vector>

#include "font/font_generator.h"
#include "font/font_memory.h"
#include "font/utf8_decode.h"
#include "runtime/log.h"

namespace mirvo::font {
namespace {

// Characters every font made from texts holds, whatever the texts use.
constexpr char kFixedCharacters[] =
    "!\"#$&'()*+,-./0123456789<=>?ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_abcdefghijklmnopqrstuvwxyz";

}  // namespace

bool glyphs_from_strings(Font* font, const char* strings_path, const data::DatamanArray* additional) {
    if (font == nullptr) return false;
    // The old table is freed before the strings file is looked up, so a missing file or array
    // returns false with the font already emptied.
    free_glyph_table(font);
    font->utf8 = 1;
    std::vector<bool> marked(0x10000, false);
    const data::DatamanArray* strings =
        strings_path != nullptr ? data::FindArray(data::GetDatamanFile(strings_path), "STRINGS") : nullptr;
    if (strings == nullptr) return false;
    for (int32_t i = 0; i < data::GetItemCount(strings); ++i) {
        const data::DatamanNode* node = data::GetItem(strings, i);
        const char* from = data::GetParam(node, "from");
        if (from == nullptr) from = node->id;
        if (from == nullptr) {
            runtime::Popup(MV_LEVEL_WARNING,
                           "XML '%s' array 'STRINGS' doesn't contain nodes with id and to parameters.",
                           strings_path);
            continue;
        }
        // The from text is marked byte by byte, not decoded: a multibyte character marks each of
        // its bytes as a value below 256.
        for (const char* c = from; *c != '\0'; ++c) marked[static_cast<uint8_t>(*c)] = true;
        const char* to = data::GetParam(node, "to");
        for (uint32_t code : decode_utf8(to != nullptr ? to : "")) {
            if (code <= 0xFFFF) {
                marked[code] = true;
            } else {
                runtime::Popup(MV_LEVEL_WARNING,
                               "UTF32 %d out of range in MVI_CreateFontGlyphsArrayFromStrings in translation '%s'\n",
                               static_cast<int32_t>(code), from);
            }
        }
    }
    for (const char* c = kFixedCharacters; *c != '\0'; ++c) marked[static_cast<uint8_t>(*c)] = true;
    for (int32_t i = 0; additional != nullptr && i < data::GetItemCount(additional); ++i) {
        const data::DatamanNode* node = data::GetItem(additional, i);
        const char* id = node->id != nullptr ? node->id : data::GetParam(node, "id");
        const uint32_t code = single_utf8_character(id != nullptr ? id : "");
        // A character past 0xFFFF from the additional list is skipped without a warning, unlike
        // those from the translations.
        if (code < 0x10000) marked[code] = true;
    }
    int32_t count = 0;
    for (bool m : marked) count += m ? 1 : 0;
    if (!reset_glyph_table(font, count)) return false;
    int32_t at = 0;
    // Ids come out sorted. For example, marks at 'A' (65) and 'a' (97) give a count of 2, with
    // glyphs[0].id = 65 and glyphs[1].id = 97.
    for (int32_t code = 0; code < 0x10000; ++code)
        if (marked[size_t(code)]) font->glyphs[at++].id = code;
    return true;
}

}  // namespace mirvo::font
