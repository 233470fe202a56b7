#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>

#include "font/mft_format.h"
#include "fs/disk_opener.h"
#include "fs/open_files.h"
#include "fs/roots.h"
#include "fs/search_paths.h"
#include "fs/virtual_paths.h"
#include "image/pixel_buffer.h"
#include "runtime/log.h"
#include "services/threads.h"

namespace mirvo::font {
namespace {

template <typename T>
void put(std::vector<uint8_t>& out, T value) {
    const auto v = static_cast<uint64_t>(value);
    for (size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void put_text(std::vector<uint8_t>& out, const char* text) {
    out.insert(out.end(), text, text + std::strlen(text) + 1);
}

}  // namespace

std::vector<uint8_t> mft_bytes(const Font* font) {
    std::vector<uint8_t> out;
    put_text(out, "QOR_Font_v6");
    put_text(out, font->utf8 ? "UTF-8" : "LATIN-1");
    put(out, font->base);
    put(out, font->height);
    put(out, font->line_height);
    const int32_t count = font->glyphs != nullptr ? font->glyph_count : 0;
    put(out, count);
    const bool buffer_bgra = image::current_pixel_order() == image::PixelOrder::Bgra;
    for (int32_t i = 0; i < count; ++i) {
        const Glyph& glyph = font->glyphs[i];
        put(out, glyph.id);
        put(out, glyph.y_offset);
        put(out, glyph.x_offset);
        put(out, glyph.advance);
        out.push_back(glyph.kerning != nullptr ? 1 : 0);
        if (glyph.kerning != nullptr)
            out.insert(out.end(), reinterpret_cast<const uint8_t*>(glyph.kerning),
                       reinterpret_cast<const uint8_t*>(glyph.kerning) + count);
        // Sizes are written as held; an image that claims an area but has no
        // pixels is written as empty, so the file never promises bytes it lacks.
        const bool fits = glyph.image.width >= 0 && glyph.image.height >= 0 && glyph.image.width <= 0xFFFF &&
                          glyph.image.height <= 0xFFFF;
        const bool area = glyph.image.width > 0 && glyph.image.height > 0;
        const bool has_pixels = fits && area && glyph.image.pixels != nullptr;
        const bool keep_size = fits && (has_pixels || !area);
        const uint16_t width = keep_size ? static_cast<uint16_t>(glyph.image.width) : 0;
        const uint16_t height = keep_size ? static_cast<uint16_t>(glyph.image.height) : 0;
        put(out, width);
        put(out, height);
        if (!has_pixels) continue;
        const auto* p = reinterpret_cast<const uint8_t*>(glyph.image.pixels);
        const size_t length = size_t{width} * height * 4;
        for (size_t j = 0; j < length; j += 4) {
            out.push_back(buffer_bgra ? p[j + 2] : p[j]);
            out.push_back(p[j + 1]);
            out.push_back(buffer_bgra ? p[j] : p[j + 2]);
            out.push_back(p[j + 3]);
        }
    }
    return out;
}

namespace {

bool write_all(FileHandle* file, const std::vector<uint8_t>& bytes) {
    if (bytes.size() > 0x7FFFFFFF) return false;
    const auto length = static_cast<int32_t>(bytes.size());
    const bool written = fs::WriteFile(bytes.data(), length, file) == length;
    fs::FlushFile(file);
    return written && !fs::write_failed(file);
}

// The prefixed name a path is written to, when that is a file on disk: a prefixed
// path as it stands, a relative one where the search paths would create it.
std::string disk_name_of(const char* path) {
    if (!fs::legal_name(path)) return {};
    const char* located = fs::has_prefix(path) ? path : fs::locate_in_search_paths(path, false);
    if (located == nullptr || fs::host_path(located).empty()) return {};
    return located;
}

}  // namespace

// A font on disk is written under a temporary name and renamed over its own once
// every byte is written, so that neither a failed write nor an ended process leaves
// a truncated font for the next start to read, and a good file stays until its
// replacement is complete. Elsewhere a short write removes what it wrote.
bool8 SaveFont(Font* font, const char* path) {
    if (font == nullptr) return 0;
    runtime::Print("..saving font '%s'..", path != nullptr ? path : "(null)");
    // A font made for a name in a folder of its own ("user://fonts/ui.mft") gets the folder.
    if (path != nullptr && fs::legal_name(path) && fs::has_prefix(path)) fs::create_folders(fs::folder_part(path));
    const std::string target = path != nullptr ? disk_name_of(path) : std::string();
    const std::string part =
        target.empty() ? std::string() : target + "." + std::to_string(services::GetThreadId()) + ".part";
    FileHandle* file = path != nullptr ? fs::OpenFile(part.empty() ? path : part.c_str(), "wb") : nullptr;
    if (file == nullptr) {
        runtime::Popup(MV_LEVEL_WARNING, "Failed to save font '%s'\n", path != nullptr ? path : "(null)");
        return 0;
    }
    runtime::Print("\n");
    // The file's bytes are built in memory first; a font too large for that is a
    // failed save, never an exception through the program's call.
    bool complete = false;
    try {
        complete = write_all(file, mft_bytes(font));
    } catch (const std::bad_alloc&) {
        complete = false;
    }
    fs::CloseFile(file);
    if (!part.empty()) {
        std::error_code error;
        if (complete) std::filesystem::rename(fs::host_path(part), fs::host_path(target), error);
        complete = complete && !error;
        if (!complete) std::filesystem::remove(fs::host_path(part), error);
    } else if (!complete) {
        fs::DeleteFile(path);
    }
    if (!complete) {
        runtime::Popup(MV_LEVEL_WARNING, "Failed to save font '%s'\n", path);
        return 0;
    }
    return 1;
}

}  // namespace mirvo::font
