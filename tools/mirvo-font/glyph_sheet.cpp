/*
 * Draws every glyph of a font into an in-memory RGBA Sheet and saves it with libpng's simplified
 * writer. draw_glyph_sheet first measures how far all glyphs reach around the pen position, so
 * every cell has one shared size. It refuses sheets above a pixel cap. For each glyph it fills a
 * shaded cell and draws the baseline, the advance line, the image box and the image itself. All
 * drawing goes through Sheet::blend, which clips to the sheet. common_baseline finds the most
 * common image bottom; it sets the red line here and the "baseline" line of the info command.
 */
#include "glyph_sheet.h"

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "image/pixel_buffer.h"

namespace mirvo::font_tool {

namespace {

// Each font pixel becomes a kScale × kScale square of sheet pixels.
constexpr int kScale = 2;  // sheet pixels a font pixel
constexpr int kColumns = 16;
constexpr int kPadding = 3;  // font pixels around each cell's contents
// 2^27 pixels, which at 4 bytes a pixel is 512 MiB of RGBA.
constexpr int64_t kMaxSheetPixels = int64_t{1} << 27;

struct Rgb {
    uint8_t r, g, b;
};

// Cells alternate between the two shades by (column + row) % 2, giving a checkerboard.
constexpr Rgb kCellShades[2] = {{28, 32, 40}, {40, 46, 58}};
constexpr Rgb kBoxColour = {0, 170, 200};
constexpr Rgb kAdvanceColour = {40, 190, 70};
constexpr Rgb kBaselineColour = {210, 50, 50};

class Sheet {
  public:
    // Every byte starts at 255, including alpha. blend never writes the alpha byte, so the saved
    // picture is fully opaque.
    Sheet(int width, int height)
        : width_(width), height_(height), rgba_(size_t(width) * height * 4, 255) {}

    // The loop bounds are clamped to the sheet, so rectangles hanging past an edge draw only their
    // visible part.
    void fill(int x, int y, int w, int h, Rgb c) {
        for (int yy = std::max(0, y); yy < std::min(height_, y + h); ++yy)
            for (int xx = std::max(0, x); xx < std::min(width_, x + w); ++xx) blend(xx, yy, c, 255);
    }
    // Integer mix of colour into pixel: alpha 255 replaces, 0 keeps, and red 255 at alpha 128 over
    // 0 gives 255*128/255 = 128.
    void blend(int x, int y, Rgb c, int alpha) {
        if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
        uint8_t* p = &rgba_[(size_t(y) * width_ + x) * 4];
        p[0] = uint8_t((c.r * alpha + p[0] * (255 - alpha)) / 255);
        p[1] = uint8_t((c.g * alpha + p[1] * (255 - alpha)) / 255);
        p[2] = uint8_t((c.b * alpha + p[2] * (255 - alpha)) / 255);
    }
    // A rectangle outline one sheet pixel wide, just outside the area.
    void outline(int x, int y, int w, int h, Rgb c) {
        fill(x - 1, y - 1, w + 2, 1, c);
        fill(x - 1, y + h, w + 2, 1, c);
        fill(x - 1, y, 1, h, c);
        fill(x + w, y, 1, h, c);
    }
    // Row stride 0 tells libpng the rows are tightly packed, width × 4 bytes. A non-zero return
    // means success, and on failure image.message holds libpng's text.
    bool write(const std::string& path, std::string& reason) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = uint32_t(width_);
        image.height = uint32_t(height_);
        image.format = PNG_FORMAT_RGBA;
        if (png_image_write_to_file(&image, path.c_str(), 0, rgba_.data(), 0, nullptr) != 0)
            return true;
        reason = std::string("cannot write the picture: ") + image.message;
        return false;
    }

  private:
    int width_, height_;
    std::vector<uint8_t> rgba_;
};

// A glyph image's colour and alpha at (x, y), in whatever order the buffer holds.
void draw_glyph(Sheet& sheet, const Bitmap& image, int left, int top) {
    const bool bgra = image::current_pixel_order() == image::PixelOrder::Bgra;
    const auto* p = reinterpret_cast<const uint8_t*>(image.pixels);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* px = p + (size_t(y) * image.width + x) * 4;
            const Rgb colour = bgra ? Rgb{px[2], px[1], px[0]} : Rgb{px[0], px[1], px[2]};
            for (int dy = 0; dy < kScale; ++dy)
                for (int dx = 0; dx < kScale; ++dx)
                    sheet.blend(left + x * kScale + dx, top + y * kScale + dy, colour, px[3]);
        }
}

}  // namespace

// Counts each image bottom (y_offset + height) in a vector indexed by that bottom. Bottoms outside
// 0..65535 are skipped, which bounds the vector. A tie goes to the lower edge: for bottoms 10, 10,
// 12, 12 the answer is 12. best_count starts at 0, so the first image always replaces font.base.
int32_t common_baseline(const Font& font) {
    std::vector<int> counts;
    int32_t best = font.base;
    int best_count = 0;
    for (int32_t i = 0; font.glyphs != nullptr && i < font.glyph_count; ++i) {
        const Glyph& g = font.glyphs[i];
        if (g.image.pixels == nullptr || g.image.height <= 0) continue;
        const int32_t bottom = g.y_offset + g.image.height;
        if (bottom < 0 || bottom > 0xFFFF) continue;
        if (counts.size() <= size_t(bottom)) counts.resize(size_t(bottom) + 1, 0);
        const int count = ++counts[size_t(bottom)];
        if (count > best_count || (count == best_count && bottom > best))
            best = bottom, best_count = count;
    }
    return best;
}

bool draw_glyph_sheet(const Font& font, const std::string& png_path, std::string& reason) {
    // A font with no glyph table or a zero count is refused before any size arithmetic.
    if (font.glyphs == nullptr || font.glyph_count <= 0) {
        reason = "the font has no glyphs";
        return false;
    }
    // A cell holds the widest reach of any glyph (image or advance) and the tallest
    // of the line, the font height and any image.
    int min_x = 0, max_x = 1, min_y = 0,
        max_y = std::max({font.line_height, font.height, font.base + 1, 1});
    // The extents start at the pen origin (0, 0) and the line's height, so every cell holds the
    // pen point and the baseline even when glyphs are tiny.
    for (int32_t i = 0; i < font.glyph_count; ++i) {
        const Glyph& g = font.glyphs[i];
        min_x = std::min<int>(min_x, g.x_offset);
        max_x = std::max<int>({max_x, g.advance, g.x_offset + g.image.width});
        min_y = std::min<int>(min_y, g.y_offset);
        max_y = std::max<int>(max_y, g.y_offset + g.image.height);
    }
    // With min_x -1, max_x 12 and padding 3, a cell is (13 + 6) * 2 = 38 sheet pixels wide.
    const int cell_w = (max_x - min_x + 2 * kPadding) * kScale;
    const int cell_h = (max_y - min_y + 2 * kPadding) * kScale;
    // Rounds up, so 100 glyphs take 7 rows.
    const int rows = (font.glyph_count + kColumns - 1) / kColumns;
    // The product is formed in 64 bits and checked before the buffer is allocated, so a huge font
    // fails with a reason instead of an oversized allocation.
    if (int64_t{cell_w} * kColumns * cell_h * rows > kMaxSheetPixels) {
        reason = "the picture of this font would be too large";
        return false;
    }
    Sheet sheet(cell_w * kColumns, cell_h * rows);
    const int32_t baseline = common_baseline(font);
    for (int32_t i = 0; i < font.glyph_count; ++i) {
        const Glyph& g = font.glyphs[i];
        // Cells follow table index, so glyph 17 sits in column 1 of row 1.
        const int cell_x = (i % kColumns) * cell_w, cell_y = (i / kColumns) * cell_h;
        sheet.fill(cell_x, cell_y, cell_w, cell_h, kCellShades[(i % kColumns + i / kColumns) % 2]);
        // The pen position of the glyph and the line's top, in sheet pixels.
        const int pen_x = cell_x + (kPadding - min_x) * kScale,
                  top = cell_y + (kPadding - min_y) * kScale;
        // The baseline is one sheet pixel thick and spans the whole cell, at the same height in
        // every cell.
        sheet.fill(cell_x, top + baseline * kScale, cell_w, 1, kBaselineColour);
        // The advance line is drawn at pen + advance and is as tall as the font's height, at least
        // one font pixel.
        sheet.fill(pen_x + g.advance * kScale, top, 1, std::max(font.height, 1) * kScale,
                   kAdvanceColour);
        // Glyphs without an image still get their cell, baseline and advance line.
        if (g.image.pixels == nullptr || g.image.width <= 0 || g.image.height <= 0) continue;
        // Image offsets are relative to the pen position and the line's top.
        const int left = pen_x + g.x_offset * kScale, image_top = top + g.y_offset * kScale;
        // The box lies just outside the image area, so drawing the image afterwards does not cover
        // it.
        sheet.outline(left, image_top, g.image.width * kScale, g.image.height * kScale, kBoxColour);
        draw_glyph(sheet, g.image, left, image_top);
    }
    return sheet.write(png_path, reason);
}

}  // namespace mirvo::font_tool
