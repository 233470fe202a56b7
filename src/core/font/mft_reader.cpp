#include <cstdlib>
#include <cstring>
#include <string>

#include "font/font_memory.h"
#include "font/mft_format.h"
#include "fs/open_files.h"
#include "image/pixel_buffer.h"
#include "runtime/log.h"

namespace mirvo::font {
namespace {

// Reads through the open file, never past the size it had when opened.
class FileCursor {
public:
    explicit FileCursor(FileHandle* file) : file_(file) {}

    int64_t remaining() const { return int64_t{file_->size} - fs::TellFile(file_); }

    bool bytes(void* buffer, int32_t length) {
        return length == 0 || fs::ReadFile(buffer, length, file_) == length;
    }
    bool skip(int32_t length) {
        if (remaining() < length) return false;
        return fs::SeekFile(file_, length, MV_SEEK_CUR);
    }
    template <typename T>
    bool integer(T& value) {
        uint8_t raw[sizeof(T)];
        if (!bytes(raw, sizeof raw)) return false;
        uint64_t v = 0;
        for (size_t i = 0; i < sizeof(T); ++i) v |= uint64_t{raw[i]} << (8 * i);
        value = static_cast<T>(v);
        return true;
    }

private:
    FileHandle* file_;
};

// The smallest glyph record of version 6: id, three offsets, has_kerning, size.
constexpr int64_t kMinimalV6Record = 4 + 2 + 2 + 2 + 1 + 2 + 2;

int version_of(const char (&magic)[12]) {
    static const char kPrefix[] = "QOR_Font_v";
    if (std::memcmp(magic, kPrefix, 10) != 0) return 0;
    return magic[10] >= '1' && magic[10] <= '6' ? magic[10] - '0' : 0;
}

// Glyph tables up to this size give every glyph a kerning row, zeros where the file
// has none (the single-byte fonts' 256-wide rows). Larger tables keep only the rows
// the file holds: a row of zeros for each of n glyphs would cost n x n bytes that no
// byte of the file pays for.
constexpr int32_t kZeroRowsUpTo = 256;

bool read_kerning_row(FileCursor& in, Glyph& glyph, int32_t count, bool present) {
    if (!present && count > kZeroRowsUpTo) return true;
    glyph.kerning = static_cast<int8_t*>(std::calloc(static_cast<size_t>(count), 1));
    if (glyph.kerning == nullptr) return false;
    return !present || in.bytes(glyph.kerning, count);
}

bool read_pixels(FileCursor& in, Glyph& glyph, uint16_t width, uint16_t height, bool file_bgra) {
    glyph.image.width = glyph.image.pixel_width = width;
    glyph.image.height = glyph.image.pixel_height = height;
    if (width == 0 || height == 0) return true;
    const int64_t length = int64_t{width} * height * 4;
    if (in.remaining() < length) return false;
    glyph.image.pixels = image::allocate_decoded_pixels(width, height);
    if (glyph.image.pixels == nullptr) return false;
    if (!in.bytes(glyph.image.pixels, static_cast<int32_t>(length))) return false;
    glyph.image.flags |= MV_BITMAP_HAS_ALPHA;
    const bool buffer_bgra = image::current_pixel_order() == image::PixelOrder::Bgra;
    if (file_bgra != buffer_bgra) {
        auto* p = reinterpret_cast<uint8_t*>(glyph.image.pixels);
        for (int64_t i = 0; i < length; i += 4) std::swap(p[i], p[i + 2]);
    }
    return true;
}

bool read_old_glyph(FileCursor& in, Glyph& glyph, int version) {
    int16_t reserved = 0;
    uint16_t width = 0, height = 0;
    if (!in.integer(glyph.y_offset)) return false;
    if (version >= 2 && !in.integer(glyph.x_offset)) return false;
    if (!in.integer(reserved)) return false;
    if (!read_kerning_row(in, glyph, 256, version >= 4)) return false;
    if (!in.integer(width) || !in.integer(height)) return false;
    if (version >= 3) {
        if (!in.integer(glyph.advance)) return false;
    } else {
        glyph.advance = static_cast<int16_t>(width + 1);
    }
    return read_pixels(in, glyph, width, height, version <= 4);
}

bool read_v6_glyph(FileCursor& in, Glyph& glyph, int32_t count) {
    uint8_t has_kerning = 0;
    uint16_t width = 0, height = 0;
    if (!in.integer(glyph.id) || !in.integer(glyph.y_offset) || !in.integer(glyph.x_offset) ||
        !in.integer(glyph.advance) || !in.integer(has_kerning))
        return false;
    if (has_kerning == 1 && in.remaining() < count) return false;
    if (!read_kerning_row(in, glyph, count, has_kerning == 1)) return false;
    if (!in.integer(width) || !in.integer(height)) return false;
    return read_pixels(in, glyph, width, height, false);
}

bool read_body(Font* font, FileCursor& in, int version) {
    std::string encoding;
    for (;;) {
        uint8_t c = 0;
        if (!in.bytes(&c, 1)) return false;
        if (c == 0) break;
        if (encoding.size() >= static_cast<size_t>(kMftEncodingLimit)) return false;
        encoding.push_back(static_cast<char>(c));
    }
    font->utf8 = encoding == "UTF-8";
    if (!in.integer(font->base) || !in.integer(font->height) || !in.integer(font->line_height))
        return false;

    int32_t count = 256;
    if (version <= 5) {
        if (!in.skip(256)) return false;
    } else {
        if (!in.integer(count) || count < 0) return false;
        // Each record takes some bytes: a count the rest of the file cannot hold is a lie.
        if (count > in.remaining() / kMinimalV6Record) return false;
    }
    if (!reset_glyph_table(font, count)) return false;
    for (int32_t i = 0; i < count; ++i) {
        Glyph& glyph = font->glyphs[i];
        if (version <= 5) glyph.id = i;
        if (!(version <= 5 ? read_old_glyph(in, glyph, version) : read_v6_glyph(in, glyph, count)))
            return false;
    }
    // The 256 rows of the old versions are as long as their table: nothing to fill.
    return true;
}

}  // namespace

bool read_mft_from(Font* font, FileHandle* file, const char* label) {
    if (font == nullptr || file == nullptr) return false;
    FileCursor in(file);
    char magic[12] = {};
    if (!in.bytes(magic, 11) || version_of(magic) == 0) {
        runtime::Popup(MV_LEVEL_WARNING, "Font '%s' has unknown or bad header ('%s')\n", label, magic);
        return false;
    }
    const int version = version_of(magic);
    uint8_t zero = 0;
    if (!in.bytes(&zero, 1)) return false;
    return read_body(font, in, version);
}

bool read_mft(Font* font) {
    if (font == nullptr || font->name == nullptr) return false;
    FileHandle* file = fs::OpenFile(font->name, "rb");
    if (file == nullptr) {
        runtime::Print("(not found)");
        return false;
    }
    const bool read = read_mft_from(font, file, font->name);
    fs::CloseFile(file);
    return read;
}

}  // namespace mirvo::font
