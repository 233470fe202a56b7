// Laying out and drawing, in one pass, text that needs no wrapping.
//
// The layout breaks a line at a blank when the line so far, the word after the
// blank and a space reach the wrap limit, and a UTF-8 line also at a character
// that reaches it. A bound on every such width below the limit means that only
// line feeds end lines. Each glyph adds its advance and, in a single-byte font, its
// kerning from the character before it or from none (a word is measured from none,
// then kerned from its blank). The bounds count every advance as unsigned (a
// negative one counts as very wide); the quick single-byte bound counts 127, the
// most a kerning entry adds, for every character, and a text too long for that is
// bounded by its glyphs' actual kerning.
#include "font/text_draw_unwrapped.h"

#include <algorithm>
#include <cstring>

#include "font/text_colour.h"
#include "font/text_layout.h"
#include "render/draw_batcher.h"

namespace mirvo::font {

namespace {

bool g_unwrapped_drawing = true;

// A colour met while drawing: the writer's state is handed back to the batch around
// the colour change.
void apply_colour(const MarkupColour& colour, render::RectangleQuadWriter& quads) {
    quads.store();
    apply_markup_colour(colour);
    quads.load();
}

// A glyph's quad written straight into the batch at `out`, its pen at (pen, line_y).
inline void write_glyph_quad(Vertex* out, uint64_t depth_colour, const Glyph& glyph, float pen,
                             float line_y) {
    const Bitmap& image = glyph.image;
    const float x = pen + glyph.x_offset, y = line_y + glyph.y_offset;
    render::write_rectangle_quad(out, depth_colour, x, y, x + static_cast<float>(image.width),
                                 y + static_cast<float>(image.height), &image.hw.u_left);
}

inline void draw_upright_glyph(const Glyph& glyph, float pen, float line_y,
                               render::RectangleQuadWriter& quads) {
    const Bitmap& image = glyph.image;
    if (image.width > 0 && image.hw.renderer_data != nullptr)
        quads.add(image.hw.renderer_data, pen + glyph.x_offset, line_y + glyph.y_offset,
                  static_cast<float>(image.width), static_cast<float>(image.height),
                  &image.hw.u_left);
}

// The single-byte walk of the exact bound, as the layout reads the text: line feeds
// (but a first character, which the layout takes as a blank that is drawn) end
// lines, tags are read into `tags`, and every other character is given to `add`
// with the one before it on its line. False at a tag that is not a colour tag, or
// as soon as `add` returns false.
template <typename Add>
bool walk_single_byte(const uint8_t* text, int32_t length, TagSpan* tags, Add add) {
    uint32_t previous = 0;
    int32_t tag_count = 0;
    int32_t i = 0;
    while (i < length) {
        const uint32_t c = text[i];
        if (c == kBar) {
            if (i + 1 >= length) break;  // a bar at the very end ends the text
            if (text[i + 1] != kBar) {
                const TagSpan tag = read_tag(text, i, length);
                if (tag.kind != TagKind::kColour) return false;
                tags[tag_count++] = tag;
                i = tag.next;
                continue;
            }
            ++i;  // "||": one bar glyph
        } else if (c == '\n' && i > 0) {
            previous = 0;
            ++i;
            continue;
        }
        if (!add(c, previous)) return false;
        previous = c;
        ++i;
    }
    return true;
}

}  // namespace

void set_unwrapped_drawing(bool enabled) {
    g_unwrapped_drawing = enabled;
}
bool unwrapped_drawing() {
    return g_unwrapped_drawing;
}

bool single_byte_fits_unwrapped(const uint8_t* text, int32_t length, const Font* font,
                                int32_t limit, TagSpan* tags) {
    if (font->glyph_count < 256) return false;
    const Glyph* const glyphs = font->glyphs;
    const int64_t space = static_cast<uint16_t>(glyphs[uint32_t{' '}].advance);
    // The quick bound, the tags read on the way: the text between bars is summed
    // whole (a line feed there adds its glyph, which only widens the bound). Where
    // it reaches the limit, the exact bound decides.
    int64_t most = space + 127 * static_cast<int64_t>(length);
    int32_t tag_count = 0;
    int32_t i = most < limit ? 0 : length;
    while (i < length) {
        const void* bar = std::memchr(text + i, static_cast<int>(kBar), static_cast<size_t>(length - i));
        const int32_t end = bar != nullptr ? static_cast<int32_t>(static_cast<const uint8_t*>(bar) - text) : length;
        for (; i < end; ++i) most += static_cast<uint16_t>(glyphs[text[i]].advance);
        if (most >= limit) break;
        if (i + 1 >= length) break;  // no bar left, or one at the very end
        if (text[i + 1] == kBar) {  // "||": one bar glyph
            most += static_cast<uint16_t>(glyphs[kBar].advance);
            i += 2;
            continue;
        }
        const TagSpan tag = read_tag(text, i, length);
        if (tag.kind != TagKind::kColour) return false;
        tags[tag_count++] = tag;
        i = tag.next;
    }
    if (most < limit) return true;
    // The exact bound, given up once it reaches the limit (no step takes it back).
    most = space;
    const bool walked = walk_single_byte(text, length, tags, [&](uint32_t c, uint32_t previous) {
        const Glyph& glyph = glyphs[c];
        int32_t step = static_cast<uint16_t>(glyph.advance);
        if (glyph.kerning != nullptr)
            step += std::max<int32_t>({glyph.kerning[previous], glyph.kerning[0], 0});
        most += step;
        return most < limit;
    });
    return walked && most < limit;
}

int32_t single_byte_unwrapped_lines(const uint8_t* text, int32_t length) {
    const auto newlines = length > 1 ? std::count(text + 1, text + length, '\n') : 0;
    return static_cast<int32_t>(std::min<int64_t>(newlines + 1, kSingleByteDrawLines));
}

// The loops below write runs of plain glyphs (drawn with the texture the batch has
// bound, or not drawn) straight into the batch with no call inside; a line feed, a
// bar, another texture or a full batch ends the run and is dealt with one by one.
int32_t draw_single_byte_unwrapped(const uint8_t* text, int32_t length, const Font* font,
                                   const TagSpan* tags, const LinePlacement& place) {
    const Glyph* const glyphs = font->glyphs;
    render::RectangleQuadWriter quads;
    int32_t widest = 0, width = 0, line = 0;
    float pen = place.x;
    float line_y = place.top + static_cast<float>(line) * place.step;
    uint32_t previous = 0;
    int32_t i = 0;
    while (i < length) {
        {
            void* const texture = quads.texture();
            Vertex* const out = quads.vertices();
            const uint64_t depth_colour = quads.depth_colour();
            int32_t count = quads.count();
            // Copies the loop keeps in registers (no call inside may clobber them).
            float run_pen = pen;
            const float run_y = line_y;
            int32_t run_width = width, at = i;
            uint32_t run_previous = previous;
            // Each glyph writes one quad at most: the run fits the batch.
            const int32_t run_end = std::min(length, at + (render::kQuadsPerBatch - count));
            while (at < run_end) {
                const uint32_t c = text[at];
                if (c == kBar || c == '\n') break;
                const Glyph& glyph = glyphs[c];
                const Bitmap& image = glyph.image;
                // Drawn with the bound texture, drawn with another (the run ends), or not
                // drawn at all.
                const bool drawn = image.width > 0 && image.hw.renderer_data == texture;
                if (!drawn && image.width > 0 && image.hw.renderer_data != nullptr) break;
                if (glyph.kerning != nullptr) {
                    const int32_t kerning = glyph.kerning[run_previous];
                    run_pen += static_cast<float>(kerning);
                    run_width += kerning;
                }
                if (drawn) {
                    write_glyph_quad(out + 4 * static_cast<uint32_t>(count), depth_colour, glyph,
                                     run_pen, run_y);
                    ++count;
                }
                run_pen += static_cast<float>(glyph.advance);
                run_width += glyph.advance;
                run_previous = c;
                ++at;
            }
            quads.set_count(count);
            pen = run_pen;
            width = run_width;
            previous = run_previous;
            i = at;
        }
        if (quads.full()) quads.flush();
        if (i >= length) break;
        const uint32_t c = text[i];
        if (c == kBar) {
            if (i + 1 >= length) break;
            if (text[i + 1] != kBar) {
                const TagSpan& tag = *tags++;
                if (tag.first < tag.last)
                    apply_colour(read_colour(text, tag.first, tag.last), quads);
                i = tag.next;
                continue;
            }
            ++i;
        } else if (c == '\n' && i > 0) {
            widest = std::max(widest, width);
            if (++line == kSingleByteDrawLines) return widest;  // the rest is left out
            pen = place.x;
            line_y = place.top + static_cast<float>(line) * place.step;
            width = 0;
            previous = 0;
            ++i;
            continue;
        }
        const Glyph& glyph = glyphs[c];
        if (glyph.kerning != nullptr) {
            const int32_t kerning = glyph.kerning[previous];
            pen += static_cast<float>(kerning);
            width += kerning;
        }
        draw_upright_glyph(glyph, pen, line_y, quads);
        pen += static_cast<float>(glyph.advance);
        width += glyph.advance;
        previous = c;
        ++i;
    }
    return std::max(widest, width);
}

int32_t utf8_unwrapped_lines(const UnwrappedUtf8& text) {
    const auto feeds = std::count_if(text.events, text.events + text.event_count,
                                     [](const TextEvent& event) { return event.line_feed; });
    return static_cast<int32_t>(std::min<int64_t>(feeds + 1, kUtf8DrawLines));
}

int32_t draw_utf8_unwrapped(const UnwrappedUtf8& text, const LinePlacement& place) {
    const Glyph* const* const glyphs = text.glyphs;
    const TextEvent* event = text.events;
    const TextEvent* const events_end = text.events + text.event_count;
    render::RectangleQuadWriter quads;
    int32_t widest = 0, width = 0, line = 0;
    float pen = place.x;
    float line_y = place.top + static_cast<float>(line) * place.step;
    int32_t i = 0;
    for (;;) {
        // The glyphs up to the next line feed or colour.
        const int32_t stop = event < events_end ? event->at : text.glyph_count;
        while (i < stop) {
            void* const texture = quads.texture();
            Vertex* const out = quads.vertices();
            const uint64_t depth_colour = quads.depth_colour();
            int32_t written = quads.count();
            // Each glyph writes one quad at most: the run fits the batch.
            const int32_t run_end = std::min(stop, i + (render::kQuadsPerBatch - written));
            float run_pen = pen;
            const float run_y = line_y;
            int32_t run_width = width, at = i;
            for (; at < run_end; ++at) {
                const Glyph& glyph = *glyphs[at];
                const Bitmap& image = glyph.image;
                if (image.width > 0 && image.hw.renderer_data != nullptr) {
                    if (image.hw.renderer_data != texture) break;  // drawn with another texture
                    write_glyph_quad(out + 4 * static_cast<uint32_t>(written), depth_colour, glyph,
                                     run_pen, run_y);
                    ++written;
                }
                run_pen += glyph.advance;
                run_width += glyph.advance;
            }
            quads.set_count(written);
            pen = run_pen;
            width = run_width;
            i = at;
            if (quads.full()) quads.flush();
            if (at < run_end) {  // the glyph of another texture
                const Glyph& glyph = *glyphs[i++];
                draw_upright_glyph(glyph, pen, line_y, quads);
                pen += glyph.advance;
                width += glyph.advance;
            }
        }
        if (event == events_end) break;
        if (event->line_feed) {
            widest = std::max(widest, width);
            if (++line == kUtf8DrawLines) return widest;
            pen = place.x;
            line_y = place.top + static_cast<float>(line) * place.step;
            width = 0;
        } else {
            apply_colour(event->colour, quads);
        }
        ++event;
    }
    return std::max(widest, width);
}

}  // namespace mirvo::font
