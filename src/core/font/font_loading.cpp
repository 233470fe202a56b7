#include "font/font_loading.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "data/dataman.h"
#include "font/font_generator.h"
#include "font/mft_format.h"
#include "fs/roots.h"
#include "fs/search_paths.h"
#include "fs/virtual_paths.h"
#include "runtime/boot_config.h"
#include "runtime/log.h"

namespace mirvo::font {

namespace {

bool contains(const char* text, const char* part) {
    return std::strstr(text, part) != nullptr;
}

// Where a generated font is saved: a prefixed name as it stands, a relative one in
// the first search path that holds it, else the first where it can be created. The
// first search path on disk (the user's folder) gets the name's folders first, so
// that "fonts/ui.mft" is not written among the game's own files for want of a
// "fonts" folder there.
const char* save_path_for(const char* name) {
    if (fs::has_prefix(name)) return name;
    for (const std::string& path : fs::search_paths()) {
        if (fs::host_path(path).empty()) continue;
        fs::create_folders(fs::folder_part(path + name));
        break;
    }
    const char* located = fs::locate_in_search_paths(name, false);
    return located != nullptr ? located : name;
}

}  // namespace

Generation generate_and_save(Font* font, const char* path) {
    // What a damaged file left behind must not leak into the new font's height.
    font->utf8 = 0;
    font->base = font->height = font->line_height = 0;
    if (!generate_font_from_source(font, 1.0)) return Generation::Failed;
    return SaveFont(font, path) ? Generation::Saved : Generation::NotSaved;
}

void apply_size_override(Font* font) {
    font->scale = 1.0f;
    if (font->height <= 1 || font->name == nullptr) return;
    const data::DatamanNode* entry = runtime::find_manifest_entry(font->name);
    const char* h_text = entry != nullptr ? data::GetParam(entry, "h") : nullptr;
    if (h_text == nullptr) return;
    const int32_t h = std::atoi(h_text);
    if (h <= 1) return;
    font->scale = static_cast<float>(h) / static_cast<float>(font->height);
    font->height = h;
    font->line_height = static_cast<int32_t>(static_cast<float>(font->line_height) * font->scale);
}

bool load_font(Font* font, const char* name) {
    if (font == nullptr || name == nullptr) return false;
    bool generation_tried = false;
    for (;;) {
        if (contains(name, "!NONE")) return true;
        // A description (".xml") is never read as a font file.
        if (contains(name, ".mft") && !contains(name, ".xml") && read_mft(font)) {
            apply_size_override(font);
            runtime::Print("(%dpx)\n", font->height);
            return true;
        }
        if (generation_tried) break;
        generation_tried = true;
        // A font that could not be saved keeps its generated glyphs; reading it back
        // then fails and says so.
        if (generate_and_save(font, save_path_for(name)) == Generation::Failed) break;
    }
    runtime::Print("failed: bad or unfound file\n");
    return false;
}

}  // namespace mirvo::font
