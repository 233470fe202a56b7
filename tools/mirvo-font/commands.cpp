#include "commands.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "font/font_loading.h"
#include "font/font_memory.h"
#include "font/mft_format.h"
#include "glyph_sheet.h"
#include "progress.h"
#include "tool_core.h"

namespace mirvo::font_tool {

namespace {

namespace stdfs = std::filesystem;

// True when `end` is a suffix of `text`; the size test comes first so the compare offset cannot
// underflow, and an empty `end` always matches.
bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A font record that frees what it holds.
struct ToolFont : Font {
    explicit ToolFont(const std::string& name) : Font{} { this->name = strdup(name.c_str()); }
    // free_font gets the whole record when it leaves scope, so every early return in the commands
    // still releases what was read or generated.
    ~ToolFont() { font::free_font(this); }
    // Copying is deleted because two copies would both pass the same pointers to free_font.
    ToolFont(const ToolFont&) = delete;
    ToolFont& operator=(const ToolFont&) = delete;
};

// The file as the engine names it: "res://" and its path inside the game folder
// (the file's own folder when none is given), which becomes the resource folder.
// Empty (and the reason said) for a bad path.
std::string open_in_core(const std::string& path, const char* what, const std::string& game = {}) {
    std::error_code error;
    // Both calls share `error`; weakly_canonical resolves "." and ".." and links, so
    // "fonts/../fonts/a.mft" and "fonts/a.mft" name the same file.
    const stdfs::path absolute = stdfs::weakly_canonical(stdfs::absolute(path, error), error);
    if (error || !stdfs::is_regular_file(absolute, error)) {
        std::fprintf(stderr, "mirvo-font: %s: no such %s\n", path.c_str(), what);
        return {};
    }
    // Without a game folder the resource folder is the file's own folder, so the name becomes just
    // the file name.
    stdfs::path root = absolute.parent_path();
    if (!game.empty()) {
        root = stdfs::weakly_canonical(stdfs::absolute(game, error), error);
        if (error || !stdfs::is_directory(root, error)) {
            std::fprintf(stderr, "mirvo-font: %s: no such game folder\n", game.c_str());
            return {};
        }
    }
    // For root "/g" and file "/g/fonts/a.mft.xml" this is "fonts/a.mft.xml"; a file outside the
    // root gives "../…", and paths with no relative form give "".
    const std::string inside = absolute.lexically_relative(root).generic_string();
    // rfind with position 0 is a prefix test: it rejects any name starting with "..".
    if (inside.empty() || inside.rfind("..", 0) == 0) {
        std::fprintf(stderr, "mirvo-font: %s is not inside the game folder %s\n", path.c_str(),
                     game.c_str());
        return {};
    }
    // The engine's names exclude "..", backslashes and colons outside the prefix.
    if (inside.find("..") != std::string::npos || inside.find('\\') != std::string::npos ||
        inside.find(':') != std::string::npos) {
        std::fprintf(stderr, "mirvo-font: %s: the engine cannot name a file called '%s'\n",
                     path.c_str(), inside.c_str());
        return {};
    }
    // The core must be started before any engine read, and it is started with the root that
    // `inside` is relative to.
    start_core(root.string());
    return "res://" + inside;
}

// Reads a font file through the engine's reader; false with the reason said.
bool read_font(ToolFont& font, const std::string& path) {
    // read_mft receives only the record, so the file it reads is chosen by the record's name;
    // `path` appears only in the message.
    const bool read = font::read_mft(&font);
    // This runs on success as well, so warnings from a font that still loaded are shown.
    report_logged_problems();
    if (!read)
        std::fprintf(stderr, "mirvo-font: %s: not a readable font file (.mft versions 1 to 6)\n",
                     path.c_str());
    return read;
}

struct Header {
    int version = 0;
    std::string encoding;
};

// The version and encoding text, which the font record does not keep.
Header read_header(const std::string& path) {
    Header header;
    std::ifstream in(path, std::ios::binary);
    char magic[12] = {};
    if (!in.read(magic, 12)) return header;
    header.version = magic[10] - '0';
    // Stops at the first NUL, at end of file or after 511 characters, whichever comes first.
    for (char c; in.get(c) && c != '\0' && header.encoding.size() < 511;)
        header.encoding.push_back(c);
    return header;
}

}  // namespace

// Refuses anything but a ".mft.xml" name, generates and saves the font through the engine while a
// progress line runs, and then reads the result back to print its summary.
int make_font(const std::string& source, const std::string& game) {
    if (!ends_with(source, ".mft.xml")) {
        std::fprintf(
            stderr,
            "mirvo-font: %s: a font description is named after its font with \".xml\" added "
            "(FONT.mft.xml makes FONT.mft)\n",
            source.c_str());
        return 1;
    }
    const std::string description = open_in_core(source, "font description", game);
    if (description.empty()) return 1;
    const std::string name = description.substr(0, description.size() - 4);
    ToolFont font(name);
    Progress progress("making " + name.substr(6));
    const font::Generation made = font::generate_and_save(&font, name.c_str());
    // Finishing first ends the progress line, so the warnings printed next start on their own
    // lines.
    progress.finish();
    report_logged_problems();
    // The local path of the written file, taken the same way from the source path; it is used only
    // in messages.
    const std::string output = source.substr(0, source.size() - 4);
    if (made == font::Generation::Failed) {
        std::fprintf(stderr, "mirvo-font: %s: the font could not be generated\n", source.c_str());
        return 1;
    }
    if (made == font::Generation::NotSaved) {
        std::fprintf(stderr, "mirvo-font: %s: the font could not be written\n", output.c_str());
        return 1;
    }
    // A fresh record reads the saved file, so the summary describes the file on disk rather than
    // what generation held in memory.
    ToolFont check(name);
    if (!read_font(check, output)) return 1;
    int images = 0;
    // Counts only glyphs whose image has pixel data.
    for (int32_t i = 0; i < check.glyph_count; ++i)
        images += check.glyphs[i].image.pixels != nullptr;
    std::printf("wrote %s: %s, %d glyphs (%d with images), height %d, line height %d\n",
                output.c_str(), check.utf8 ? "UTF-8" : "single-byte", check.glyph_count, images,
                check.height, check.line_height);
    return 0;
}

// Reads the font through the engine and prints its header fields, metrics, id range, image sizes
// and kerning counts.
int print_font_info(const std::string& file) {
    const std::string name = open_in_core(file, "font file");
    if (name.empty()) return 1;
    ToolFont font(name);
    if (!read_font(font, file)) return 1;
    const Header header = read_header(file);
    int images = 0, rows = 0, pairs = 0;
    int32_t lowest = 0, highest = 0, widest = 0, tallest = 0;
    for (int32_t i = 0; i < font.glyph_count; ++i) {
        const Glyph& glyph = font.glyphs[i];
        // i == 0 seeds the minimum and maximum with the first glyph's id; with no glyphs both stay
        // 0 and print as "0 to 0".
        if (i == 0 || glyph.id < lowest) lowest = glyph.id;
        if (i == 0 || glyph.id > highest) highest = glyph.id;
        // The width and height maxima come only from glyphs that have images.
        if (glyph.image.pixels != nullptr) {
            ++images;
            if (glyph.image.width > widest) widest = glyph.image.width;
            if (glyph.image.height > tallest) tallest = glyph.image.height;
        }
        bool any = false;
        // A glyph's kerning row has one entry per glyph. Every non-zero entry is one pair, and a
        // glyph with any such entry counts as one row. Two non-zero entries in a glyph's row add 2
        // pairs and 1 row.
        for (int32_t p = 0; glyph.kerning != nullptr && p < font.glyph_count; ++p)
            if (glyph.kerning[p] != 0) any = true, ++pairs;
        rows += any;
    }
    std::printf("file:         %s\n", file.c_str());
    std::printf("version:      %d\n", header.version);
    std::printf("encoding:     \"%s\" (%s)\n", header.encoding.c_str(),
                font.utf8 ? "UTF-8" : "single-byte");
    std::printf("base:         %d\n", font.base);
    std::printf("height:       %d\n", font.height);
    std::printf("line height:  %d\n", font.line_height);
    std::printf("baseline:     %d (where most glyph images end)\n", common_baseline(font));
    std::printf("glyphs:       %d (ids %d to %d)\n", font.glyph_count, lowest, highest);
    std::printf("with images:  %d (largest %dx%d)\n", images, widest, tallest);
    std::printf("kerning:      %d pairs in %d glyphs\n", pairs, rows);
    return 0;
}

// Reads the font and hands it to draw_glyph_sheet; the drawing's failure reason is printed against
// the PNG path.
int write_glyph_sheet(const std::string& file, const std::string& png) {
    const std::string name = open_in_core(file, "font file");
    if (name.empty()) return 1;
    ToolFont font(name);
    if (!read_font(font, file)) return 1;
    std::string reason;
    if (!draw_glyph_sheet(font, png, reason)) {
        std::fprintf(stderr, "mirvo-font: %s: %s\n", png.c_str(), reason.c_str());
        return 1;
    }
    std::printf("wrote %s: %d glyphs\n", png.c_str(), font.glyph_count);
    return 0;
}

}  // namespace mirvo::font_tool
