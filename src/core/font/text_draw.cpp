// DrawText: the formatted text laid out, aligned around the point, scaled and turned
// about the first line's top-left, its glyphs batched as textured quads in the
// current colour, its markup applied as it is met.
#include <cmath>
#include <cstddef>

#include "font/markup_check.h"
#include "font/text.h"
#include "font/text_colour.h"
#include "font/text_draw_unwrapped.h"
#include "font/text_format.h"
#include "font/text_glyphs.h"
#include "font/text_layout.h"
#include "font/text_markup.h"
#include "font/text_state.h"
#include "font/utf8_decode.h"
#include "mirvo/levels.h"
#include "render/draw_batcher.h"
#include "render/draw_state.h"
#include "render/primitives.h"
#include "runtime/log.h"

namespace mirvo::font {

namespace {

// DrawText's working copy: one for every call, so DrawText is not reentrant.
struct DrawWork {
    // Filled by format_text with at most kTextBufferSize - 1 bytes and a terminator; code_points
    // and glyphs run in parallel, one entry per decoded character.
    char text[kTextBufferSize];
    uint32_t code_points[kTextBufferSize];
    const Glyph* glyphs[kTextBufferSize];
    // Room for length / 2 + 1 tags, the room decode_text and single_byte_fits_unwrapped are given.
    TagSpan tags[kTextBufferSize / 2 + 1];
    TextEvent events[kTextBufferSize];
    LineTable lines;
};
// These arrays live in static storage rather than on the stack, and each call overwrites whatever
// parts of them it uses.
DrawWork g_work;

// Where drawn points go: as computed, or scaled and turned about the pivot.
struct Placement {
    float pivot_x = 0, pivot_y = 0;
    float fx = 1, fy = 1, angle = 0;
    bool transformed = false;
    float m00 = 1, m01 = 0, m10 = 0, m11 = 1;

    // Builds the matrix of a turn by `turn` radians after scaling x by scale_x and y by scale_y.
    // transformed is false only when the turn is exactly 0 and both scales are within 0.0001 of 1;
    // drawing then skips map altogether. Example: turn 0 with scales 2 and 1 gives m00 = 2, m11 =
    // 1 and the rest 0.
    void set(float scale_x, float scale_y, float turn) {
        fx = scale_x;
        fy = scale_y;
        angle = turn;
        transformed = turn != 0.0f || std::fabs(fx - 1.0f) > 0.0001f || std::fabs(fy - 1.0f) > 0.0001f;
        const float c = std::cos(turn), s = std::sin(turn);
        m00 = c * fx;
        m01 = -s * fy;
        m10 = s * fx;
        m11 = c * fy;
    }
    // Offsets from the pivot go through the matrix and are added back to it. Example: with a turn
    // of pi/2 and scales of 1, (pivot_x + 10, pivot_y) maps to about (pivot_x, pivot_y + 10).
    void map(float x, float y, float& out_x, float& out_y) const {
        const float dx = x - pivot_x, dy = y - pivot_y;
        out_x = pivot_x + dx * m00 + dy * m01;
        out_y = pivot_y + dx * m10 + dy * m11;
    }
};

// One glyph image with its top-left corner at (x, y) in font units.
inline void draw_glyph(const Glyph* glyph, float x, float y, const Placement& place) {
    const Bitmap& image = glyph->image;
    void* const texture = image.hw.renderer_data;
    // A glyph with no width or no texture draws nothing, but its caller still advances the pen.
    if (image.width <= 0 || texture == nullptr) return;
    const auto w = static_cast<float>(image.width);
    const auto h = static_cast<float>(image.height);
    // The assertion lets the four floats from u_left to v_bottom be read as an array: edges[0] and
    // edges[2] serve as u coordinates and edges[1] and edges[3] as v coordinates, as the corners
    // below use them.
    static_assert(offsetof(BitmapHardwareData, v_bottom) ==
                  offsetof(BitmapHardwareData, u_left) + 3 * sizeof(float));
    const auto* edges = reinterpret_cast<const float*>(reinterpret_cast<const char*>(&image.hw) +
                                                       offsetof(BitmapHardwareData, u_left));
    // Untransformed means both scales are about 1, so the image's pixel size is also its drawn
    // size.
    if (!place.transformed) {
        // Skipped while alpha is 0, like every untransformed rectangle.
        render::add_rectangle_quad(texture, x, y, w, h, edges);
        return;
    }
    // Only the top-left corner is mapped; the other corners add the mapped top edge (a) and left
    // edge (b), so the quad keeps both the turn and the scales. The corners go top-left,
    // top-right, bottom-left, bottom-right into the shared quad template, which add_quad then
    // takes with the texture.
    float x0, y0;
    place.map(x, y, x0, y0);
    const float ax = w * place.m00, ay = w * place.m10;  // along the glyph's top edge
    const float bx = h * place.m01, by = h * place.m11;  // down its left edge
    Vertex* quad = render::draw_state().quad_template;
    quad[0].x = x0, quad[0].y = y0;
    quad[1].x = x0 + ax, quad[1].y = y0 + ay;
    quad[2].x = x0 + bx, quad[2].y = y0 + by;
    quad[3].x = x0 + ax + bx, quad[3].y = y0 + ay + by;
    quad[0].u = edges[0], quad[0].v = edges[1];
    quad[1].u = edges[2], quad[1].v = edges[1];
    quad[2].u = edges[0], quad[2].v = edges[3];
    quad[3].u = edges[2], quad[3].v = edges[3];
    render::add_quad(texture);
}

struct LineDrawer {
    const Font* font;
    Placement place;
    float scale_x, scale_y;  // of the text state

    // The glyph of 'a' places inline images.
    const Glyph* letter_a() const {
        // UTF-8 fonts look the glyph up by code point and single-byte fonts by byte; either lookup
        // may give null, which draw_image allows for.
        return font->utf8 ? find_glyph(font, 'a') : byte_glyph(font, 'a');
    }

    template <typename C>
    void draw_image(const C* text, const TagSpan& tag, float& pen, float line_y) {
        // An image tag with no name, or one naming no known image, draws nothing and leaves the
        // pen where it was.
        const ImageTag attributes = read_image_tag(text, tag);
        if (!attributes.named) return;
        Bitmap* image = find_inline_image(attributes.name);
        if (image == nullptr) return;
        // On the turned path the drawn scale is min(fx, fy) x s, so the font's scale cancels and
        // the tag's own scale remains.
        const float s = attributes.scale / font->scale;
        const render::DrawState& state = render::draw_state();
        // The colour and alpha are saved here and restored after the image even when the tag sets
        // no colour, so a coloured image leaves the text colour as it was.
        const float red = state.red, green = state.green, blue = state.blue, alpha = state.alpha;
        if (attributes.coloured) apply_markup_colour(attributes.colour);
        // Centred on the middle of the letter a's height, where the font has one.
        int32_t a_height = static_cast<int32_t>(static_cast<float>(font->height) / font->scale);
        int32_t a_offset = 0;
        if (const Glyph* a = letter_a()) {
            a_height = a->image.height;
            a_offset = a->y_offset;
        }
        // Integer halving first, then truncation. Example: an 'a' 10 high with y_offset 2, font
        // scale 1 and tag offset 0 gives 4 + 3 + 2 = 9, so the image's centre sits 9 below line_y.
        const float offset = std::trunc(static_cast<float>((a_height - a_offset) / 2) +
                                        3.0f / font->scale + static_cast<float>(a_offset) +
                                        static_cast<float>(attributes.offset));
        const float centre_x = pen + static_cast<float>(image->width) * s * 0.5f;
        const float centre_y = line_y + offset;
        if (!place.transformed) {
            render::DrawBitmapRotated(image, centre_x, centre_y, attributes.angle, s);
        } else {
            float x, y;
            place.map(centre_x, centre_y, x, y);
            render::DrawBitmapRotated(image, x, y, attributes.angle + place.angle,
                                      std::fmin(place.fx, place.fy) * s);
        }
        // The pen moves by the image's scaled width in unmapped units, the same units as glyph
        // advances.
        pen += static_cast<float>(image->width) * s;
        set_text_colour(red, green, blue);
        render::SetAlpha(alpha);
    }

    // A tag met while drawing; the position after it.
    template <typename C>
    int32_t apply_tag(const C* text, int32_t bar, int32_t end, float& pen, float line_y) {
        // read_tag starts at the opening bar, and tag.next is where drawing resumes.
        const TagSpan tag = read_tag(text, bar, end);
        switch (tag.kind) {
            case TagKind::kImage:
                draw_image(text, tag, pen, line_y);
                break;
            case TagKind::kScale:
                if (font->utf8) {
                    if (text_developer_mode())
                        runtime::Popup(MV_LEVEL_WARNING,
                                       "|scale=x| tag is deprecated. Remove all references to it.");
                } else if (float value = 1.0f; read_scale_tag(text, tag, value)) {
                    // A single-byte font rebuilds the placement with the tag's factor, keeping the
                    // turn and the pivot. Because one drawer lasts for the whole call, the new
                    // scale holds for the rest of the text, later lines included, and can switch
                    // glyphs onto the mapped path.
                    place.set(value * font->scale * scale_x, value * font->scale * scale_y,
                              place.angle);
                }
                break;
            case TagKind::kColour:
                // An empty colour range leaves the colour unchanged.
                if (tag.first < tag.last) apply_markup_colour(read_colour(text, tag.first, tag.last));
                break;
        }
        return tag.next;
    }

    // pen and line_y give the line's start in unmapped units; previous restarts at 0 on each line,
    // so a line's first glyph is kerned from entry 0.
    void draw_bytes(const uint8_t* text, int32_t i, int32_t end, float pen, float line_y) {
        // The table and the glyph's fields are read into locals before its quad is
        // written: the vertex stores could otherwise alias them and force reloads.
        const Glyph* const glyphs = font->glyphs;
        const auto count = static_cast<uint32_t>(font->glyph_count);
        uint32_t previous = 0;
        while (i < end) {
            uint32_t c = text[i++];
            if (c == kBar) {
                // A lone bar as the line's last byte is neither drawn nor read as a tag.
                if (i >= end) break;
                if (text[i] != kBar) {
                    i = apply_tag(text, i - 1, end, pen, line_y);
                    continue;
                }
                ++i;  // "||" draws one bar
            }
            // A byte with no entry in the table draws nothing, moves nothing and leaves previous
            // as it was.
            if (c >= count) continue;
            const Glyph* glyph = &glyphs[c];
            const int8_t* kerning = glyph->kerning;
            // Kerning goes onto the pen before the glyph is placed, so it shifts this glyph and
            // every later one on the line.
            if (kerning != nullptr && previous < count) pen += static_cast<float>(kerning[previous]);
            const auto advance = static_cast<float>(glyph->advance);
            draw_glyph(glyph, pen + glyph->x_offset, line_y + glyph->y_offset, place);
            pen += advance;
            previous = c;
        }
    }

    // Works like draw_bytes but with no kerning; glyphs runs in parallel with text.
    void draw_code_points(const uint32_t* text, const Glyph* const* glyphs, int32_t i, int32_t end,
                          float pen, float line_y) {
        while (i < end) {
            const uint32_t c = text[i++];
            if (c == kBar) {
                if (i >= end) break;
                if (text[i] != kBar) {
                    i = apply_tag(text, i - 1, end, pen, line_y);
                    continue;
                }
                ++i;
            }
            // i - 1 is the last character read; for "||" that is the second bar, which has the
            // same code point as the first.
            const Glyph* glyph = glyphs[i - 1];
            // A character with no glyph is reported and takes up no space.
            if (glyph == nullptr) {
                report_missing_glyph(font, c);
                continue;
            }
            draw_glyph(glyph, pen + glyph->x_offset, line_y + glyph->y_offset, place);
            pen += glyph->advance;
        }
    }
};

}  // namespace

float DrawText(Font* font, float x, float y, const char* format, ...) {
    DrawWork& work = g_work;
    va_list args;
    va_start(args, format);
    const int32_t length = format_text(work.text, format, args);
    va_end(args);
    // Only empty text sets the measured size here.
    if (length == 0) set_measured_size(0.0f, 0.0f);
    // The markup is checked before the font, so even a call with no usable font still checks it.
    check_markup(work.text, length);
    if (font == nullptr || font->height < 1 || length == 0 || font->glyphs == nullptr) return 0.0f;

    const TextState& state = text_state();
    const float fx = state.scale_x * font->scale;
    const float fy = state.scale_y * font->scale;
    // Example: base 12, height 16, font scale 1 and scale_y 1 give top = y - 4, which also becomes
    // the pivot.
    float top = y + (static_cast<float>(font->base) - static_cast<float>(font->height) / font->scale) *
                        state.scale_y;
    const int32_t limit = wrap_limit(state.wrap_width, fx);
    LineTable& lines = work.lines;
    const auto* bytes = reinterpret_cast<const uint8_t*>(work.text);
    const float step = static_cast<float>(font->line_height) / font->scale;
    // A single drawer serves every line, so the placement set by a scale tag carries over to later
    // lines.
    LineDrawer drawer{font, {}, state.scale_x, state.scale_y};
    drawer.place.pivot_x = x;
    drawer.place.pivot_y = top;
    // fx and fy include the font's scale, so a font scaled away from 1 takes the mapped path even
    // when the state's scale is 1.
    drawer.place.set(fx, fy, state.angle);
    // The block's top, once the number of lines is known (asked for only when the
    // block is not top-aligned).
    const auto block_top = [&](auto line_count) {
        // Alignment bit 2 bottom-aligns the block and bit 4 (without 2) centres it vertically.
        // Example: 3 lines of step 20 move up 60 with bit 2 and up 30 with bit 4. The pivot stays
        // at the unaligned top.
        if ((state.alignment & 6) == 0) return top;
        const auto block = static_cast<float>(line_count()) * step;
        if (state.alignment & 2) return top - block;
        return top - std::trunc(block * 0.5f);
    };
    // Upright left-aligned text that the wrap limit cannot break goes the short way.
    const bool unwrapped_form =
        !drawer.place.transformed && (state.alignment & 9) == 0 && unwrapped_drawing();
    int32_t count = 0;
    if (font->utf8) {
        UnwrappedUtf8 unwrapped{work.glyphs, work.code_points, work.events};
        if (unwrapped_form && read_unwrapped_utf8(font, bytes, length, limit, unwrapped)) {
            const float first = block_top([&] { return utf8_unwrapped_lines(unwrapped); });
            return static_cast<float>(draw_utf8_unwrapped(unwrapped, {x, first, step}));
        }
        // Whatever the unwrapped reader has already decoded is kept, and decoding continues at
        // resume_bytes into the entries after resume_count.
        const int32_t done = unwrapped.resume_count;
        count = done + decode_utf8_glyphs(font, bytes + unwrapped.resume_bytes,
                                          length - unwrapped.resume_bytes, work.code_points + done,
                                          work.glyphs + done);
        layout_utf8(work.code_points, work.glyphs, count, font, limit, kUtf8DrawLines, lines);
    } else {
        // The check fills work.tags with the text's colour tags, which the drawing then reads in
        // order.
        if (unwrapped_form && single_byte_fits_unwrapped(bytes, length, font, limit, work.tags)) {
            const float first = block_top([&] { return single_byte_unwrapped_lines(bytes, length); });
            return static_cast<float>(
                draw_single_byte_unwrapped(bytes, length, font, work.tags, {x, first, step}));
        }
        layout_single_byte(bytes, length, font, limit, kSingleByteDrawLines, lines);
    }
    // The general layout's line count places the block.
    top = block_top([&] { return lines.count; });

    for (int32_t i = 0; i < lines.count; ++i) {
        const float line_y = top + static_cast<float>(i) * step;
        const int32_t width = lines.width[i];
        float pen = x;
        if (state.alignment & 1) pen = x - static_cast<float>(width);
        else if (state.alignment & 8) pen = x - static_cast<float>(width / 2);
        if (font->utf8) drawer.draw_code_points(work.code_points, work.glyphs, lines.start[i], lines.end[i], pen, line_y);
        else drawer.draw_bytes(bytes, lines.start[i], lines.end[i], pen, line_y);
    }
    // The widest line's width, the same kind of value the short ways return.
    return static_cast<float>(lines.widest());
}

}  // namespace mirvo::font
