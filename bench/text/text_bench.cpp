// A screen of text, 40 lines of 80 characters, through the core's DrawText into the
// scripted renderer with its recording off (a single-byte font and a UTF-8 font,
// without and with colour markup), against SDL2_ttf's TTF_RenderUTF8_Blended of the
// same lines into surfaces, and against the floor: the same glyphs' quads written by a
// plain loop over a precomputed glyph table. Fonts are DejaVu Sans at 16 pixels; the
// core's glyphs share one texture, as a packed atlas gives them.
// `--draw-once=<case>` draws the screen once inside bench_once, for callgrind (see
// callgrind.sh); without it the cases are timed with Google Benchmark.
#include <SDL.h>
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../interleaved_runs.h"
#include "core_harness.h"
#include "font/font_memory.h"
#include "font/ttf_render.h"
#include "font/utf8_decode.h"
#include "mirvo/mirvo.h"
#include "render/draw_batcher.h"
#include "scripted_renderer.h"

#if defined(__clang__)
// Under clang only inlining is blocked; GCC's noipa also stops interprocedural analysis, so a call
// is neither inlined, cloned nor specialised on what it is passed. extern "C" keeps each name
// unmangled, so callgrind can pick these functions out by name.
#define BENCH_ENTRY extern "C" __attribute__((noinline))
#else
#define BENCH_ENTRY extern "C" __attribute__((noipa))
#endif

namespace {

constexpr int kColumns = 80;
constexpr int kRows = 40;
// 80 × 40 = 3200. This count is the items per iteration given to SetItemsProcessed, and it is what
// draw_once prints.
constexpr int kGlyphs = kColumns * kRows;  // characters a screen, the unit of the counts
// Sets the pixel size for both render_ttf_glyphs and TTF_OpenFont. BenchFont also derives its
// height from it: 16 + 3 = 19.
constexpr int kPixels = 16;

const char* font_path() {
    // The static string outlives every call, so the returned c_str pointer stays valid for the
    // whole program.
    static const std::string path = std::string(MIRVO_DEJAVU_DIR) + "/DejaVuSans.ttf";
    return path.c_str();
}

// --- the text ---------------------------------------------------------------------------

// Lines of exactly 80 characters (code points) of words; with `markup` a colour tag
// stands before every fourth word.
std::vector<std::string> screen(bool utf8, bool markup) {
    // There are 13 single-byte words and 12 wide ones, which matches the moduli 13 and 12 used
    // below.
    static const char* ascii[] = {"engine", "text", "quad", "glyph", "frame", "batch", "font",
                                  "layout", "line", "wrap", "markup", "colour", "sample"};
    static const char* wide[] = {"päivää", "hyvää", "Καλημέρα", "κόσμε", "säätö", "yö",
                                 "Ελληνικά", "äänes", "text", "γλώσσα", "öljy", "λέξη"};
    static const char* tags[] = {"|ff8040|", "|40ff80|", "|8080ff|", "|ffffff|"};
    std::vector<std::string> lines;
    // The fixed seed makes every call with the same flags return the same 40 lines. The core,
    // floor and SDL2_ttf cases therefore draw identical text.
    unsigned seed = 7;
    for (int row = 0; row < kRows; ++row) {
        std::string line;
        int length = 0, words = 0;
        while (length < kColumns) {
            seed = seed * 1103515245u + 12345u;
            const char* word = utf8 ? wide[(seed >> 16) % 12] : ascii[(seed >> 16) % 13];
            // Length is counted in code points, not bytes. A Greek word of 8 letters counts as 8
            // even though it takes more bytes.
            const std::vector<uint32_t> points = mirvo::font::decode_utf8(word);
            std::string piece = word;
            int count = static_cast<int>(points.size());
            // If the word plus its trailing space would pass 80, the rest of the line is filled
            // with 'x' and gets no space. Example: at length 76 the word "glyph" needs 76 + 5 + 1
            // = 82, so the piece becomes "xxxx", count 4, and length ends at exactly 80.
            if (length + count + 1 > kColumns) {  // fill the rest with letters
                piece = std::string(size_t(kColumns - length), 'x');
                count = kColumns - length;
            } else {
                piece += ' ';
                ++count;
            }
            // The tag is appended before the piece and never added to length, so each line still
            // shows 80 characters. Because words++ is a post-increment, the 1st, 5th, 9th … pieces
            // are tagged, including a filler piece that lands on such a slot.
            if (markup && words++ % 4 == 0) line += tags[(seed >> 8) % 4];
            line += piece;
            length += count;
        }
        lines.push_back(line);
    }
    return lines;
}

// --- the core -------------------------------------------------------------------------

char g_atlas;  // its address stands for the renderer's texture of every glyph

// Builds a font from a list of glyph ids and rasterises DejaVu Sans at 16 pixels. It then marks
// every glyph's image as ready and loaded, with texture coordinates 0 to 1 and a renderer_data
// pointer shared by all glyphs.
struct BenchFont {
    Font font{};
    explicit BenchFont(bool utf8) {
        std::vector<int32_t> ids;
        if (utf8) {
            // The UTF-8 font holds printable ASCII 32–126 (95 ids), four listed code points, and
            // 0x386–0x3CE (73 ids), for 172 glyphs in total.
            for (int32_t c = 32; c < 127; ++c) ids.push_back(c);
            for (int32_t c : {0xE4, 0xF6, 0xC4, 0xD6}) ids.push_back(c);
            for (int32_t c = 0x386; c <= 0x3CE; ++c) ids.push_back(c);
        } else {
            // The single-byte font covers all 256 byte values, so any byte of a line has a glyph.
            for (int32_t c = 0; c < 256; ++c) ids.push_back(c);
        }
        font.utf8 = utf8;
        font.scale = 1.0f;
        // The table is sized first, and the ids are written before render_ttf_glyphs is called.
        mirvo::font::reset_glyph_table(&font, static_cast<int32_t>(ids.size()));
        for (size_t i = 0; i < ids.size(); ++i) font.glyphs[i].id = ids[i];
        mirvo::font::render_ttf_glyphs(&font, font_path(), kPixels, kPixels, "");
        for (int32_t i = 0; i < font.glyph_count; ++i) {
            Glyph& g = font.glyphs[i];
            // For the single-byte font only, each glyph gets a zero-filled kerning row of
            // glyph_count bytes (256 here).
            if (!utf8) g.kerning = static_cast<int8_t*>(std::calloc(size_t(font.glyph_count), 1));
            g.image.state = MV_BITMAP_READY;
            g.image.hw.loaded = 1;
            g.image.hw.u_right = g.image.hw.v_bottom = 1.0f;
            // Every glyph points at the same address, so the core sees one texture for all glyphs.
            g.image.hw.renderer_data = &g_atlas;
        }
        // Height is 16 + 3 = 19, the baseline sits at 17, and the line height equals the height.
        font.height = kPixels + 3;
        font.base = font.height - 2;
        font.line_height = font.height;
    }
    ~BenchFont() { mirvo::font::free_font(&font); }
};

// This is the context handed through bench_once's void pointer into bench_draw_core.
struct CoreScreen {
    MirvoInterface* mv;
    Font* font;
    const std::vector<std::string>* lines;
};

// Draws each line at x 0, with y stepping by 12. The line goes through the "%s" format, so any '%'
// in the text is printed and never read as a conversion.
BENCH_ENTRY void bench_draw_core(const CoreScreen* screen) {
    MirvoInterface* mv = screen->mv;
    float y = 0;
    for (const std::string& line : *screen->lines) {
        mv->DrawText(screen->font, 0, y, "%s", line.c_str());
        y += 12;
    }
    mirvo::render::Flush();  // the screen's last batch
}

// --- the floor ------------------------------------------------------------------------

// What the loop needs of a glyph, found beforehand.
struct PlainGlyph {
    // edges holds u0, v0, u1, v1 in the order bench_draw_floor reads them.
    float advance, x_offset, y_offset, width, height;
    float edges[4];
};

struct FloorScreen {
    // These pointers point into table's buffer. Returning a FloorScreen by value moves or elides
    // the vector and keeps them valid, but copying one would leave them pointing into the source's
    // table.
    std::vector<std::vector<const PlainGlyph*>> lines;  // each character's glyph
    std::vector<PlainGlyph> table;
    // All bits set, which is the white colour of every floor vertex.
    uint32_t colour = 0xFFFFFFFF;
};

// The empty asm takes the vertex pointer and count as inputs and clobbers memory. The compiler
// must therefore treat the vertex writes as used and cannot remove the loop, yet nothing runs at
// execution time.
BENCH_ENTRY void floor_batch(const Vertex* vertices, int count) {
    asm volatile("" : : "r"(vertices), "r"(count) : "memory");
}

// Writes each visible glyph as four vertices into a static 256-vertex buffer and hands it off
// after every 64 quads. This mirrors a batcher without any per-character lookup.
BENCH_ENTRY void bench_draw_floor(const FloorScreen* screen) {
    static Vertex batch[256];
    int quads = 0;
    float y = 0;
    for (const auto& line : screen->lines) {
        float pen = 0;
        for (const PlainGlyph* g : line) {
            // Glyphs of zero width produce no quad but still move the pen by their advance.
            if (g->width > 0) {
                const float x0 = pen + g->x_offset, y0 = y + g->y_offset;
                const float x1 = x0 + g->width, y1 = y0 + g->height;
                Vertex* q = batch + 4 * quads;
                // The corners go top-left, top-right, bottom-left, bottom-right, each at depth
                // 0.5.
                q[0] = {x0, y0, 0.5f, screen->colour, g->edges[0], g->edges[1]};
                q[1] = {x1, y0, 0.5f, screen->colour, g->edges[2], g->edges[1]};
                q[2] = {x0, y1, 0.5f, screen->colour, g->edges[0], g->edges[3]};
                q[3] = {x1, y1, 0.5f, screen->colour, g->edges[2], g->edges[3]};
                // 64 quads × 4 vertices = 256, which fills the buffer exactly.
                if (++quads == 64) {
                    floor_batch(batch, 4 * quads);
                    quads = 0;
                }
            }
            pen += g->advance;
        }
        y += 12;
    }
    // Hands off the remainder, which can be zero quads.
    floor_batch(batch, 4 * quads);
}

// The glyph table copies each glyph's metrics with the full 0–1 texture edges that BenchFont sets.
// Each character is then matched to its glyph here, outside the timed code.
FloorScreen floor_screen(const Font& font, const std::vector<std::string>& lines) {
    FloorScreen screen;
    screen.table.resize(size_t(font.glyph_count));
    for (int32_t i = 0; i < font.glyph_count; ++i) {
        const Glyph& g = font.glyphs[i];
        screen.table[size_t(i)] = {float(g.advance), float(g.x_offset), float(g.y_offset),
                                   float(g.image.width), float(g.image.height),
                                   {0.0f, 0.0f, 1.0f, 1.0f}};
    }
    for (const std::string& line : lines) {
        std::vector<const PlainGlyph*> glyphs;
        // A linear search by id for every code point. A code point with no matching glyph adds
        // nothing to the line.
        for (uint32_t c : mirvo::font::decode_utf8(line))
            for (int32_t i = 0; i < font.glyph_count; ++i)
                if (uint32_t(font.glyphs[i].id) == c) {
                    glyphs.push_back(&screen.table[size_t(i)]);
                    break;
                }
        screen.lines.push_back(glyphs);
    }
    return screen;
}

// --- SDL2_ttf -------------------------------------------------------------------------

struct TtfScreen {
    TTF_Font* font;
    const std::vector<std::string>* lines;
};

// Renders each line into a new white-text surface and frees it at once, so only rasterisation and
// allocation are measured.
BENCH_ENTRY void bench_draw_ttf(const TtfScreen* screen) {
    const SDL_Color white = {255, 255, 255, 255};
    for (const std::string& line : *screen->lines) {
        SDL_Surface* surface = TTF_RenderUTF8_Blended(screen->font, line.c_str(), white);
        SDL_FreeSurface(surface);
    }
}

// Callgrind collects inside this function only.
BENCH_ENTRY void bench_once(void (*draw)(const void*), const void* context) {
    // The draw runs through a pointer, so bench_once stays one function whatever it draws.
    draw(context);
    // Code after the call means it cannot be made as a tail jump. The draw therefore runs inside
    // this function's frame, where collection happens.
    asm volatile("" ::: "memory");
}

// --- cases ----------------------------------------------------------------------------

struct Case {
    const char* name;
    bool utf8, markup;
    float wrap = 0;  // the wrap width; 0 for none
};
// With a wrap width each line breaks about halfway: the general layout.
constexpr float kWrapWidth = 300;
// All four utf8/markup combinations, each unwrapped and wrapped.
constexpr Case kCases[] = {{"bytes", false, false},
                           {"bytes_markup", false, true},
                           {"utf8", true, false},
                           {"utf8_markup", true, true},
                           {"bytes_wrapped", false, false, kWrapWidth},
                           {"bytes_markup_wrapped", false, true, kWrapWidth},
                           {"utf8_wrapped", true, false, kWrapWidth},
                           {"utf8_markup_wrapped", true, true, kWrapWidth}};

// Runs the core; `draw` is called from the render callback with the interface table
// from the second frame on (the first warms up) until it returns false.
void run_core(float wrap, const std::function<bool(MirvoInterface*)>& draw) {
    // Recording is switched off so the renderer does not store the draw calls it receives.
    mirvo::test::CoreHarness harness;
    mirvo::test::scripted_renderer().recording = false;
    harness.frames = -1;
    // Each frame sets the wrap width, then calls draw and asks the core to quit once draw returns
    // false.
    harness.on_render = [&](float) {
        MirvoInterface* mv = harness.program()->core;
        mv->SetTextWrapWidth(wrap);  // 0: no limit, every line one line
        if (!draw(mv)) mv->Quit();
    };
    harness.run();
}

// Core case names run two frames: the first warms up and the second draws inside bench_once. Other
// names are resolved by prefix, and markup is always off for them. It prints 3200 so totals can be
// divided per glyph, and returns 1 on an unknown name or when no font loads.
int draw_once(const std::string& name) {
    for (const Case& c : kCases) {
        if (name != c.name) continue;
        BenchFont font(c.utf8);
        const std::vector<std::string> lines = screen(c.utf8, c.markup);
        int frame = 0;
        run_core(c.wrap, [&](MirvoInterface* mv) {
            CoreScreen s{mv, &font.font, &lines};
            // frame is read before it is incremented, so only the first call warms up.
            if (frame++ == 0) {
                bench_draw_core(&s);  // warm-up
                return true;
            }
            bench_once([](const void* p) { bench_draw_core(static_cast<const CoreScreen*>(p)); }, &s);
            return false;
        });
        std::printf("glyphs %d\n", kGlyphs);
        return 0;
    }
    // For example, "floor_utf8" and "sdl_ttf_utf8" select the UTF-8 text, while "floor" and
    // "sdl_ttf" select single bytes.
    const bool utf8 = name.find("utf8") != std::string::npos;
    const std::vector<std::string> lines = screen(utf8, false);
    if (name == "floor" || name == "floor_utf8") {
        BenchFont font(utf8);
        const FloorScreen s = floor_screen(font.font, lines);
        // An uncollected draw first, so the collected one runs warm.
        bench_draw_floor(&s);
        bench_once([](const void* p) { bench_draw_floor(static_cast<const FloorScreen*>(p)); }, &s);
    } else if (name == "sdl_ttf" || name == "sdl_ttf_utf8") {
        TTF_Font* font = TTF_OpenFont(font_path(), kPixels);
        // The comma operator returns 1 after printing the error.
        if (font == nullptr) return std::fprintf(stderr, "TTF: %s\n", TTF_GetError()), 1;
        TtfScreen s{font, &lines};
        bench_draw_ttf(&s);
        bench_once([](const void* p) { bench_draw_ttf(static_cast<const TtfScreen*>(p)); }, &s);
        TTF_CloseFont(font);
    } else {
        std::fprintf(stderr,
                     "usage: --draw-once=<bytes|bytes_markup|utf8|utf8_markup|floor|floor_utf8|"
                     "sdl_ttf|sdl_ttf_utf8>\n");
        return 1;
    }
    std::printf("glyphs %d\n", kGlyphs);
    return 0;
}

// --- timing ---------------------------------------------------------------------------

void BM_Core(benchmark::State& state, const Case* c) {
    // The core draws only from its render callback, so each KeepRunning iteration is one frame.
    // Manual time covers bench_draw_core alone, not the frame around it.
    BenchFont font(c->utf8);
    const std::vector<std::string> lines = screen(c->utf8, c->markup);
    bool done = false;
    run_core(c->wrap, [&](MirvoInterface* mv) {
        // done latches, so KeepRunning is not called again in later frames once it has returned
        // false.
        if (done || !state.KeepRunning()) {
            done = true;
            return false;
        }
        CoreScreen s{mv, &font.font, &lines};
        const auto start = std::chrono::steady_clock::now();
        bench_draw_core(&s);
        // Seconds of this one draw; the registration asks for manual time.
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        return true;
    });
    // Items per second then reads as glyphs per second.
    state.SetItemsProcessed(state.iterations() * kGlyphs);
}

void BM_Floor(benchmark::State& state, bool utf8) {
    BenchFont font(utf8);
    // The temporary lines are used only to build the lookups; s owns everything the loop reads.
    const FloorScreen s = floor_screen(font.font, screen(utf8, false));
    for (auto _ : state) bench_draw_floor(&s);
    state.SetItemsProcessed(state.iterations() * kGlyphs);
}

void BM_Ttf(benchmark::State& state, bool utf8) {
    // On a missing font the case is skipped with an error rather than ending the program.
    TTF_Font* font = TTF_OpenFont(font_path(), kPixels);
    if (font == nullptr) {
        state.SkipWithError("no font");
        return;
    }
    const std::vector<std::string> lines = screen(utf8, false);
    TtfScreen s{font, &lines};
    for (auto _ : state) bench_draw_ttf(&s);
    state.SetItemsProcessed(state.iterations() * kGlyphs);
    TTF_CloseFont(font);
}

}  // namespace

int main(int argc, char** argv) {
    // TTF is initialised first because both the draw-once path and the timed path use SDL2_ttf.
    if (TTF_Init() != 0) {
        std::fprintf(stderr, "TTF: %s\n", TTF_GetError());
        return 1;
    }
    const char kDrawOnce[] = "--draw-once=";
    // sizeof counts the terminating NUL, so subtracting 1 compares and skips just the 12 prefix
    // characters.
    if (argc == 2 && std::strncmp(argv[1], kDrawOnce, sizeof kDrawOnce - 1) == 0)
        return draw_once(argv[1] + sizeof kDrawOnce - 1);

    std::vector<char*> arguments = initialise_interleaved_runs(argc, argv, 3);
    if (benchmark::ReportUnrecognizedArguments(static_cast<int>(arguments.size()), arguments.data()))
        return 1;
    // Each case is registered as "core/<name>". &c points into a constexpr array with static
    // storage, so it outlives the run.
    for (const Case& c : kCases)
        benchmark::RegisterBenchmark((std::string("core/") + c.name).c_str(), BM_Core, &c)
            ->UseManualTime()
            ->MinTime(0.2);
    benchmark::RegisterBenchmark("floor/bytes", BM_Floor, false)->MinTime(0.2);
    benchmark::RegisterBenchmark("floor/utf8", BM_Floor, true)->MinTime(0.2);
    benchmark::RegisterBenchmark("sdl_ttf/bytes", BM_Ttf, false)->MinTime(0.2);
    benchmark::RegisterBenchmark("sdl_ttf/utf8", BM_Ttf, true)->MinTime(0.2);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    TTF_Quit();
    return 0;
}
