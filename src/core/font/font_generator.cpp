/*
 * Builds a font from a description file named after the font plus ".xml", read through the data
 * layer. The "settings" array supplies the spacing, auto-kern threshold, line padding and output
 * scale. If it has no "ttf" parameter, glyphs are cut from a bitmap strip; otherwise they are
 * rendered from a TrueType file. finish_font then cleans the glyph images and sets kerning,
 * advances and metrics. Most failures raise a warning popup that names the description and return
 * false.
 */
#include "font/font_generator.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "font/font_memory.h"
#include "font/font_words.h"
#include "font/glyph_strip.h"
#include "font/kerning.h"
#include "font/ttf_render.h"
#include "fs/open_files.h"
#include "fs/roots.h"
#include "fs/search_paths.h"
#include "fs/virtual_paths.h"
#include "image/colour_bleed.h"
#include "image/image_loaders.h"
#include "image/image_resize.h"
#include "runtime/log.h"

namespace mirvo::font {
namespace {

constexpr const char* kNoArrays = "Database not found or doesn't contain any arrays.";
constexpr const char* kNoSettings = "Array 'settings' is missing or has bad parms - see specifications.";
constexpr const char* kBadGlyphs = "Array 'glyphs' is missing or has bad parms - see specifications.";

// Always returns false, so a caller can end with `return fail(...)`.
bool fail(const std::string& description, const std::string& reason) {
    runtime::Popup(MV_LEVEL_WARNING, "Failed to generate font from source '%s': %s\n", description.c_str(),
                   reason.c_str());
    return false;
}

// A number, or a fraction a/b.
double number_or_fraction(const char* text) {
    // Example: "3/2" gives 1.5, because atof stops at the slash; "2" gives 2.0; a zero divisor
    // such as "3/0" gives 0.0, as does a null text.
    if (text == nullptr) return 0.0;
    const char* slash = std::strchr(text, '/');
    if (slash == nullptr) return std::atof(text);
    const double divisor = std::atof(slash + 1);
    return divisor != 0.0 ? std::atof(text) / divisor : 0.0;
}

// Names from a description stay inside the game's folders: no "..", no backslash.
bool file_opens(const std::string& name) {
    if (!fs::legal_name(name.c_str())) return false;
    FileHandle* file = fs::open_file(name.c_str(), "rb");
    if (file == nullptr) return false;
    fs::close_file(file);
    return true;
}

// The host path FreeType opens for a name the file system can open.
std::string host_path_of(const std::string& name) {
    if (!fs::legal_name(name.c_str())) return {};
    if (fs::has_prefix(name)) return fs::host_path(name);
    const char* found = fs::locate_in_search_paths(name.c_str(), true);
    return found != nullptr ? fs::host_path(found) : std::string();
}

std::string joined(const std::string& folder, const std::string& name) {
    // An empty folder leaves the name unchanged: "" and "a.xml" give "a.xml", while "fonts" and
    // "a.xml" give "fonts/a.xml".
    return folder.empty() ? name : folder + "/" + name;
}

// The strings file: a path beginning with "../" is taken from the folder the
// description was found in.
std::string strings_file(const std::string& description, const std::string& font_file, std::string path) {
    // rfind at position 0 is a starts-with test; if the description cannot be located, the path is
    // left as it was.
    if (path.rfind("../", 0) == 0) {
        const char* found = fs::has_prefix(description) ? description.c_str()
                                                        : fs::locate_in_search_paths(description.c_str(), true);
        if (found == nullptr)
            runtime::Popup(MV_LEVEL_WARNING, "Unable to locate file '%s' in file system.", description.c_str());
        else
            path = fs::collapse_up_references(joined(fs::folder_part(found), path));
    }
    // The path is tried as given, then beside the font file. If neither opens, an error is shown
    // and the unchanged path is still returned.
    if (file_opens(path)) return path;
    const std::string beside_font = joined(fs::folder_part(font_file), path);
    if (file_opens(beside_font)) return beside_font;
    runtime::Popup(MV_LEVEL_ERROR, "Unable to find font language strings xml source file %s\n", path.c_str());
    return path;
}

// For each node tagged DISABLE_AUTOKERN, the glyph's own kerning row and its column in every other
// row are zeroed. For id 65, row 65 is cleared and so is each row[65].
void clear_autokern(Font* font, const data::DatamanArray* nodes) {
    for (int32_t i = 0; i < data::GetItemCount(nodes); ++i) {
        const data::DatamanNode* node = data::GetItem(nodes, i);
        const char* tags = data::GetParam(node, "tags");
        const char* id_text = data::GetParam(node, "id");
        if (tags == nullptr || id_text == nullptr || !has_word(tags, "DISABLE_AUTOKERN")) continue;
        const int32_t id = std::atoi(id_text);
        // Ids outside the glyph table are skipped, so no write goes past a kerning row.
        if (id < 0 || id >= font->glyph_count) continue;
        if (font->glyphs[id].kerning != nullptr) std::memset(font->glyphs[id].kerning, 0, size_t(font->glyph_count));
        for (int32_t g = 0; g < font->glyph_count; ++g)
            if (font->glyphs[g].kerning != nullptr) font->glyphs[g].kerning[id] = 0;
    }
}


// The scale an INPUT node serves: 1 for "INPUT", else the text after "INPUT@" with
// every x or X removed, as a number or a fraction.
double input_scale(const char* id) {
    // "INPUT", and any id not starting with "INPUT@", mean scale 1. "INPUT@2x" becomes "2", giving
    // 2.0; "INPUT@1/2x" gives 0.5.
    if (std::strcmp(id, "INPUT") == 0 || std::strncmp(id, "INPUT@", 6) != 0) return 1.0;
    std::string text;
    for (const char* c = id + 6; *c != '\0'; ++c)
        if (*c != 'x' && *c != 'X') text.push_back(*c);
    return number_or_fraction(text.c_str());
}

// The INPUT node whose strip suits the scale best.
const data::DatamanNode* pick_strip(const data::DatamanArray* settings, double s) {
    const data::DatamanNode* best = nullptr;
    for (int32_t i = 0; i < data::GetItemCount(settings); ++i) {
        const data::DatamanNode* node = data::GetItem(settings, i);
        if (node->id == nullptr || std::strncmp(node->id, "INPUT", 5) != 0 || data::GetParam(node, "bitmap") == nullptr)
            continue;
        const double scale = input_scale(node->id);
        // A node within 0.01 of the wanted scale is returned at once, without a log line.
        if (std::fabs(scale - s) < 0.01) return node;
        // The best node is replaced only while its scale is below s and the new node's scale is
        // larger. For s=1.5 with nodes 1, 2, 3 in that order, the choice goes 1, then 2, and stays
        // at 2.
        if (best == nullptr || (input_scale(best->id) < s && scale > input_scale(best->id))) best = node;
    }
    if (best != nullptr)
        runtime::Print("Selecting bitmap input '%s' for scale %.2fx (closest match).\n", best->id, s);
    return best;
}

// Glyphs from the strip of the best INPUT node, resized when its scale differs.
bool glyphs_from_strip(Font* font, const std::string& description, const data::DatamanFile* file,
                       const data::DatamanArray* settings, double s, double scale, int32_t spacing) {
    const data::DatamanNode* input = pick_strip(settings, s);
    if (input == nullptr) return fail(description, kBadGlyphs);
    // Only the remaining factor is applied to the strip: s=1.5 with "INPUT@2x" gives 0.75, so the
    // strip is resized to 75%.
    double adjusted = s / input_scale(input->id);
    if (std::fabs(adjusted - 1.0) < 0.01) adjusted = 1.0;
    runtime::Print("Adjusted scale with %s is %g.\n", input->id, adjusted);

    const char* named = data::GetParam(input, "bitmap");
    std::string path = named;
    // The bitmap is tried as named, then beside the description.
    if (!file_opens(path)) path = joined(fs::folder_part(description), named);
    Bitmap strip{};
    if (!file_opens(path) || !image::LoadImage(&strip, path.c_str()) || strip.pixels == nullptr) {
        runtime::Popup(MV_LEVEL_WARNING, "Unable to open image file '%s'. Make sure the file '%s' exist.\n", named,
                       path.c_str());
        // The strip is zero-initialised, so freeing it here also covers a load that never filled
        // it.
        image::FreeImagePixels(&strip);
        return fail(description, kBadGlyphs);
    }
    if (std::fabs(adjusted - 1.0) >= 0.000001) {
        Bitmap resized{};
        const bool done = image::MVI_CreateImageResized(&resized, &strip, int32_t(strip.width * adjusted),
                                                         int32_t(strip.height * adjusted));
        image::FreeImagePixels(&strip);
        if (!done) return fail(description, kBadGlyphs);
        // The original pixels were freed above; from here the strip owns only the resized copy.
        strip = resized;
    }
    font->utf8 = 0;
    const data::DatamanArray* glyphs = data::FindArray(file, "glyphs");
    // Strip fonts are always single-byte with 256 glyphs whose ids equal their index.
    // scan_glyph_strip gets the caller's unadjusted scale, not s.
    bool scanned = reset_glyph_table(font, 256) && glyphs != nullptr;
    for (int32_t i = 0; scanned && i < 256; ++i) font->glyphs[i].id = i;
    if (scanned) scanned = scan_glyph_strip(font, &strip, glyphs, spacing, scale);
    // The strip is freed whether scanning succeeded or not.
    image::FreeImagePixels(&strip);
    return scanned ? true : fail(description, kBadGlyphs);
}

// Glyph images rendered from the outline font file the description names.
bool glyphs_from_ttf(Font* font, const std::string& description, const data::DatamanFile* file,
                     const data::DatamanArray* settings, const char* ttf, double s) {
    // A path of the author's machine would not be there on a player's: a font's
    // files are read from inside the game (res://, user://) only.
    if (ttf[0] == '/' || (ttf[0] != '\0' && ttf[1] == ':'))
        return fail(description, std::string("the TrueType file '") + ttf +
                                     "' is named by an absolute path, and a font's files are read only from "
                                     "inside the game folder, so that the game finds them on every machine: copy "
                                     "it into the game folder and name it relative to the description (for "
                                     "example ttf=\"fonts/name.ttf\").");
    // The outline font file, as named or beside the description.
    std::string font_file = ttf;
    // The name is made relative to the description only when it does not open as named and has no
    // root prefix.
    if (!file_opens(font_file) && !fs::has_prefix(font_file)) {
        font_file = joined(fs::folder_part(description), ttf);
    }
    // A missing file is only warned about here; rendering below still receives whatever host path
    // resolves, which may be empty.
    if (!file_opens(font_file)) runtime::Popup(MV_LEVEL_WARNING, "Unable to find font source file %s\n", ttf);
    // With a "strings" parameter the glyph set comes from that file; without one it is a plain
    // 256-glyph single-byte table.
    if (const char* strings = data::GetNodeParam(settings, "INPUT", "strings")) {
        const std::string path = strings_file(description, font_file, strings);
        if (!glyphs_from_strings(font, path.c_str(), data::FindArray(file, "additional_utf_characters")))
            return fail(description, "strings file '" + path + "' has no array 'STRINGS'.");
    } else {
        font->utf8 = 0;
        if (!reset_glyph_table(font, 256)) return false;
        for (int32_t i = 0; i < 256; ++i) font->glyphs[i].id = i;
    }
    const char* size_text = data::GetNodeParam(settings, "INPUT", "size_px");
    // The default of 22 px is multiplied by s: size_px 16 with s 1.5 gives 24.
    const int32_t pixel_size = int32_t((size_text != nullptr ? std::atof(size_text) : 22.0) * s);
    if (pixel_size < 1 || pixel_size > kMaxPixelSize)
        return fail(description, "pixel size " + std::to_string(pixel_size) + " is outside 1 to " +
                                     std::to_string(kMaxPixelSize) + ".");
    const std::string host = host_path_of(font_file);
    if (!render_ttf_glyphs(font, host.c_str(), pixel_size, pixel_size,
                           data::GetNodeParam(settings, "INPUT", "style")))
        return false;

    return true;
}

// Cleans the glyph images, sets kerning and spacing, and the metrics.
bool finish_font(Font* font, int32_t spacing, double threshold, int32_t line_padding,
                 const data::DatamanArray* autokern_nodes) {
    // Alpha is every fourth byte, starting at offset 3; values up to 4 are cleared after colour
    // bleeding. Old kerning rows are freed, and only single-byte fonts get new zeroed rows of
    // glyph_count bytes.
    for (int32_t i = 0; i < font->glyph_count; ++i) {
        Glyph& glyph = font->glyphs[i];
        image::colour_bleed(&glyph.image);
        auto* p = reinterpret_cast<uint8_t*>(glyph.image.pixels);
        const int64_t bytes = glyph.image.pixels != nullptr ? int64_t(glyph.image.width) * glyph.image.height * 4 : 0;
        for (int64_t k = 3; k < bytes; k += 4)
            if (p[k] <= 4) p[k] = 0;
        std::free(glyph.kerning);
        glyph.kerning = nullptr;
        if (!font->utf8) glyph.kerning = static_cast<int8_t*>(std::calloc(size_t(font->glyph_count), 1));
    }
    // UTF-8 fonts get spacing added to each advance. Single-byte fonts get kerning pairs from the
    // threshold instead, and spacing is not passed there.
    if (font->utf8) {
        for (int32_t i = 0; i < font->glyph_count; ++i)
            font->glyphs[i].advance = static_cast<int16_t>(font->glyphs[i].advance + spacing);
    } else {
        determine_kern_pairs(font, 0, threshold);
    }
    // The height only grows from its current value, up to the tallest glyph image.
    for (int32_t i = 0; i < font->glyph_count; ++i)
        if (font->glyphs[i].image.height > font->height) font->height = font->glyphs[i].image.height;
    // This runs after determine_kern_pairs, so tagged glyphs end with zero kerning.
    clear_autokern(font, autokern_nodes);
    font->line_height = font->height + line_padding;
    font->base = font->height - 2;
    return true;
}

}  // namespace

bool generate_font_from_source(Font* font, double scale) {
    // A null font or name returns false without a popup.
    if (font == nullptr || font->name == nullptr) return false;
    const std::string description = std::string(font->name) + ".xml";
    // Descriptions longer than 259 characters are rejected silently.
    if (description.size() > 259) return false;
    runtime::Print("Attempting to generate font from source '%s'\n", description.c_str());

    const data::DatamanFile* file = data::GetDatamanFile(description.c_str());
    if (data::GetItemCount(file) == 0) return fail(description, kNoArrays);
    const data::DatamanArray* settings = data::FindArray(file, "settings");
    if (settings == nullptr) return fail(description, kNoSettings);

    const char* ttf = data::GetNodeParam(settings, "INPUT", "ttf");
    const char* spacing_text = data::GetNodeParam(settings, "SPACING", "value");
    const char* threshold_text = data::GetNodeParam(settings, "AUTO_KERN_THRESHOLD", "value");
    const char* padding_text = data::GetNodeParam(settings, "LINE_PADDING_OFFSET", "value");
    int32_t spacing = spacing_text != nullptr ? std::atoi(spacing_text) : 0;
    const double threshold = threshold_text != nullptr ? std::atof(threshold_text) : 0.75;
    const int32_t line_padding = padding_text != nullptr ? int32_t(std::atof(padding_text)) : 0;

    double s = scale;
    // The output scale multiplies the caller's scale. A product outside 0.001 to 10 is reset to
    // 1.0, not to the caller's scale.
    if (const char* output = data::GetNodeParam(settings, "OUTPUT", "scale")) {
        s = number_or_fraction(output) * scale;
        if (s < 0.001 || s > 10) {
            runtime::Popup(MV_LEVEL_WARNING,
                           "MVI_GenerateFontFromSource: scale factor %g for font %s is invalid. Use values > 0 "
                           "and < 10.\n",
                           s, font->name);
            s = 1.0;
        }
    }
    const int32_t unscaled_spacing = spacing;
    // Adding 0.4 and truncating rounds the scaled spacing: 3 at s 1.5 gives 4.9, so 4; 1 at s 0.3
    // gives 0.7, so 0, which the next line raises to 1 because the unscaled spacing was positive.
    spacing = int32_t(spacing * s + 0.4);
    if (unscaled_spacing > 0 && spacing == 0) spacing = 1;

    // DISABLE_AUTOKERN tags are read from "settings" for TrueType fonts and from the "glyphs"
    // array for strip fonts.
    const data::DatamanArray* autokern_nodes = settings;
    if (ttf == nullptr) {
        if (!glyphs_from_strip(font, description, file, settings, s, scale, spacing)) return false;
        autokern_nodes = data::FindArray(file, "glyphs");
    } else if (!glyphs_from_ttf(font, description, file, settings, ttf, s)) {
        return false;
    }
    return finish_font(font, spacing, threshold, line_padding, autokern_nodes);
}

}  // namespace mirvo::font
