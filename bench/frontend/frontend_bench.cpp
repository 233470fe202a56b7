// Sprites per second through the core's drawing front end (mv->DrawBitmap from a
// program's render callback into a renderer that draws nothing) against SDL2 batching
// the same quads with SDL_RenderGeometry into its software renderer, clipped away.
// Both are timed over one frame's sprites including the sending of the last batch;
// the core's own per-frame work around the program's render callback is not timed.
// `--draw-once=<core|core_fill|sdl|sdl_surface>-<one|16|every>` draws one frame's sprites once
// (core_fill: FillRect quads of the same places and size)
// inside bench_once, for counting instructions with callgrind (see callgrind.sh).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core_harness.h"
#include "scripted_renderer.h"
#include "mirvo/mirvo.h"
#include "../interleaved_runs.h"

// The measured functions keep their names and their calls: no inlining, no clones
// (callgrind switches on by name) and no tail call out of bench_once.
#if defined(__clang__)
#define BENCH_ENTRY extern "C" __attribute__((noinline))
#else
#define BENCH_ENTRY extern "C" __attribute__((noipa))
#endif

namespace {

constexpr int kSprites = 4096;  // drawn each frame (each benchmark iteration)
constexpr int kTextures = 8;
constexpr int kSize = 32;

// How often the texture changes along the frame's sprites.
struct Pattern {
    const char* name;
    const char* label;
    int run;  // sprites drawn with one texture before the next
};
constexpr Pattern kPatterns[] = {{"one", "one texture", kSprites},
                                 {"16", "a new texture every 16 sprites", 16},
                                 {"every", "a new texture every sprite", 1}};

const Pattern* pattern_named(const std::string& name) {
    for (const Pattern& pattern : kPatterns)
        if (name == pattern.name) return &pattern;
    return nullptr;
}

int texture_of(const Pattern& pattern, int sprite) {
    return (sprite / pattern.run) % kTextures;
}

// Positions of the frame's sprites: on the program's 640x480 screen, and all off
// SDL's 1x1 target, so that its rasteriser clips every triangle.
struct Positions {
    std::vector<float> x, y;
    Positions() {
        for (int i = 0; i < kSprites; ++i) {
            x.push_back(static_cast<float>(8 + (i * 37) % 600));
            y.push_back(static_cast<float>(8 + (i * 53) % 440));
        }
    }
};
const Positions& positions() {
    static const Positions all;
    return all;
}

// --- the renderer that draws nothing ------------------------------------------------

// The harness's built-in renderer (the scripted renderer) with its recording off:
// buffers are plain memory; DrawIndexed and SetTexture only count.
using Counts = mirvo::test::ScriptedRenderer::Counts;

Counts& renderer_counts() {
    return mirvo::test::scripted_renderer().counts;
}

void quiet_renderer() {
    mirvo::test::scripted_renderer().recording = false;
}

// --- the core's side ------------------------------------------------------------------

// Ready bitmaps made by hand, one texture each, plus one more whose texture no frame
// sprite uses: drawn last, it makes the front end send the frame's last batch.
struct CoreBitmaps {
    Bitmap bitmaps[kTextures + 1];
    char names[kTextures + 1][16];
    char handles[kTextures + 1];  // their addresses stand for the renderer's textures
    CoreBitmaps() {
        std::memset(bitmaps, 0, sizeof bitmaps);
        for (int i = 0; i <= kTextures; ++i) {
            Bitmap& b = bitmaps[i];
            std::snprintf(names[i], sizeof names[i], "bench_%d", i);
            b.name = names[i];
            b.ref_count = 1;
            b.width = b.pixel_width = kSize;
            b.height = b.pixel_height = kSize;
            b.flags = MV_BITMAP_HAS_ALPHA;
            b.state = MV_BITMAP_READY;
            b.frame_count = 1;
            b.hw.loaded = 1;
            b.hw.u_left = 0;
            b.hw.v_top = 0;
            b.hw.u_right = 1;
            b.hw.v_bottom = 1;
            b.hw.texture_width = kSize;
            b.hw.texture_height = kSize;
            b.hw.renderer_data = &handles[i];
        }
    }
    Bitmap* closing() { return &bitmaps[kTextures]; }
};
CoreBitmaps& core_bitmaps() {
    static CoreBitmaps all;
    return all;
}

struct CoreFrame {
    MirvoInterface* mv;
    std::vector<Bitmap*> sprites;
    Bitmap* closing;
};

CoreFrame core_frame(const Pattern& pattern, MirvoInterface* mv) {
    CoreFrame frame{mv, {}, core_bitmaps().closing()};
    for (int i = 0; i < kSprites; ++i)
        frame.sprites.push_back(&core_bitmaps().bitmaps[texture_of(pattern, i)]);
    return frame;
}

// The frame's sprites as a program draws them; the closing sprite's new texture makes
// the front end draw the last pending batch here rather than at the frame's end.
BENCH_ENTRY void bench_draw_core(const CoreFrame* frame) {
    const float* x = positions().x.data();
    const float* y = positions().y.data();
    MirvoInterface* mv = frame->mv;
    Bitmap* const* sprites = frame->sprites.data();
    for (int i = 0; i < kSprites; ++i) mv->DrawBitmap(sprites[i], x[i], y[i]);
    mv->DrawBitmap(frame->closing, 0, 0);
}

// The same frame of untextured quads: FillRect at the sprites' places and size.
BENCH_ENTRY void bench_fill_core(const CoreFrame* frame) {
    const float* x = positions().x.data();
    const float* y = positions().y.data();
    MirvoInterface* mv = frame->mv;
    for (int i = 0; i < kSprites; ++i) mv->FillRect(x[i], y[i], kSize, kSize);
    mv->DrawBitmap(frame->closing, 0, 0);
}

// Callgrind collects inside this function only.
BENCH_ENTRY void bench_once(void (*draw)(const void*), const void* context) {
    draw(context);
    asm volatile("" ::: "memory");
}

// A core run on the scripted host with the renderer that draws nothing; `on_frame` is
// called from the program's render callback with the interface table and returns
// false to quit. Says why when the core never rendered; `triangles_drawn` receives
// the triangles of the whole run.
std::string run_core(const std::function<bool(MirvoInterface*)>& on_frame,
                     int64_t* triangles_drawn = nullptr) {
    mirvo::test::CoreHarness harness;
    quiet_renderer();
    harness.frames = -1;
    // The program ends after the last frame was sent, before the renderer goes.
    harness.on_exit = [&] {
        if (triangles_drawn != nullptr) *triangles_drawn = renderer_counts().triangles;
    };
    bool rendered = false;
    harness.on_render = [&](float) {
        rendered = true;
        MirvoInterface* mv = harness.program()->core;
        if (!on_frame(mv)) mv->Quit();
    };
    int code = harness.run();
    if (rendered) return {};
    std::string error = "the core did not render (exit code " + std::to_string(code) + ")";
    const std::vector<std::string> log = harness.log_texts();
    return log.empty() ? error : error + "; its log ends \"" + log.back() + "\"";
}

// What one frame sent to the renderer, between two render callbacks (so that the
// frame's end is included), and the first line the core logged about drawing.
struct CoreCheck {
    std::string error;
    Counts frame;
};

CoreCheck check_core(const Pattern& pattern) {
    CoreCheck check;
    std::vector<Counts> snapshots;
    std::vector<std::string> logged;
    {
        mirvo::test::CoreHarness harness;
        quiet_renderer();
        harness.frames = 3;
        harness.on_render = [&](float) {
            snapshots.push_back(renderer_counts());
            CoreFrame frame = core_frame(pattern, harness.program()->core);
            bench_draw_core(&frame);
        };
        harness.run();
        logged = harness.log_texts();
    }
    if (snapshots.size() < 3) {
        check.error = "the core rendered " + std::to_string(snapshots.size()) + " frames of 3";
        return check;
    }
    check.frame.draws = snapshots[2].draws - snapshots[1].draws;
    check.frame.triangles = snapshots[2].triangles - snapshots[1].triangles;
    check.frame.textures = snapshots[2].textures - snapshots[1].textures;
    if (check.frame.triangles != 2 * (kSprites + 1)) {
        check.error = "a frame of " + std::to_string(kSprites + 1) + " sprites drew " +
                      std::to_string(check.frame.triangles) + " triangles";
        for (const std::string& line : logged)
            if (line.find("DrawBitmap") != std::string::npos) {
                check.error += " (the log: \"" + line + "\")";
                break;
            }
    }
    return check;
}

// The fewest DrawIndexed calls a frame can take: one per run of a texture and per
// full buffer within it, and one for the closing sprite.
int64_t fewest_draws(const Pattern& pattern) {
    int64_t draws = 1;
    for (int start = 0; start < kSprites; start += pattern.run)
        draws += (std::min(pattern.run, kSprites - start) + 63) / 64;
    return draws;
}

void BM_Core(benchmark::State& state, const Pattern* pattern, const std::string* error) {
    if (!error->empty()) {
        state.SkipWithError(error->c_str());
        return;
    }
    bool done = false;
    CoreFrame frame = core_frame(*pattern, nullptr);
    std::string failed = run_core([&](MirvoInterface* mv) {
        if (done || !state.KeepRunning()) {
            done = true;
            return false;
        }
        frame.mv = mv;
        auto start = std::chrono::steady_clock::now();
        bench_draw_core(&frame);
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        return true;
    });
    if (!done) {
        state.SkipWithError(failed.empty() ? "the core stopped rendering early" : failed.c_str());
        return;
    }
    state.SetItemsProcessed(state.iterations() * kSprites);
}

// --- SDL's side -----------------------------------------------------------------------

struct SdlImage {
    SDL_Texture* texture = nullptr;
    float width = kSize, height = kSize;
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
};

// SDL's software renderer on a 1x1 target: "sdl" on a hidden window (the renderer
// SDL_CreateRenderer makes honours SDL_HINT_RENDER_BATCHING), "sdl_surface" on a 1x1
// surface through SDL_CreateSoftwareRenderer (which, in SDL 2.26, runs each call's
// commands at once whatever the hint says: its SDL_RenderFlush finds nothing queued).
struct SdlPeer {
    SDL_Window* window = nullptr;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    SdlImage images[kTextures];
    std::string error;

    bool start(bool on_window) {
        SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
        if (on_window) {
            window = SDL_CreateWindow("frontend bench", 0, 0, 1, 1, SDL_WINDOW_HIDDEN);
            if (window != nullptr) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        } else {
            surface = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_ARGB8888);
            if (surface != nullptr) renderer = SDL_CreateSoftwareRenderer(surface);
        }
        if (renderer == nullptr) return fail();
        std::vector<uint32_t> pixels(kSize * kSize);
        for (int i = 0; i < kTextures; ++i) {
            for (size_t p = 0; p < pixels.size(); ++p)
                pixels[p] = 0x80000000u | static_cast<uint32_t>(i * 0x1F2F3F + p);
            images[i].texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                                  SDL_TEXTUREACCESS_STATIC, kSize, kSize);
            if (images[i].texture == nullptr ||
                SDL_UpdateTexture(images[i].texture, nullptr, pixels.data(), kSize * 4) != 0)
                return fail();
        }
        return true;
    }
    bool fail() {
        error = std::string("SDL: ") + SDL_GetError();
        return false;
    }
};

struct SdlFrame {
    SDL_Renderer* renderer;
    std::vector<const SdlImage*> sprites;
};

SdlFrame sdl_frame(const Pattern& pattern, const SdlPeer& peer) {
    SdlFrame frame{peer.renderer, {}};
    for (int i = 0; i < kSprites; ++i)
        frame.sprites.push_back(&peer.images[texture_of(pattern, i)]);
    return frame;
}

const int kQuadIndices[6] = {0, 1, 2, 1, 3, 2};

// The same quads as the core's: four corners from the position, the image's size
// and texture coordinates, white; then the batch is run.
BENCH_ENTRY void bench_draw_sdl(const SdlFrame* frame) {
    const float* x = positions().x.data();
    const float* y = positions().y.data();
    const SdlImage* const* sprites = frame->sprites.data();
    const SDL_Color white = {255, 255, 255, 255};
    for (int i = 0; i < kSprites; ++i) {
        const SdlImage& image = *sprites[i];
        const float left = x[i], top = y[i];
        const float right = left + image.width, bottom = top + image.height;
        const SDL_Vertex corners[4] = {{{left, top}, white, {image.u0, image.v0}},
                                       {{right, top}, white, {image.u1, image.v0}},
                                       {{left, bottom}, white, {image.u0, image.v1}},
                                       {{right, bottom}, white, {image.u1, image.v1}}};
        SDL_RenderGeometry(frame->renderer, image.texture, corners, 4, kQuadIndices, 6);
    }
    SDL_RenderFlush(frame->renderer);
}

void BM_Sdl(benchmark::State& state, const Pattern* pattern, const SdlPeer* peer) {
    if (!peer->error.empty()) {
        state.SkipWithError(peer->error.c_str());
        return;
    }
    SdlFrame frame = sdl_frame(*pattern, *peer);
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        bench_draw_sdl(&frame);
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
    }
    state.SetItemsProcessed(state.iterations() * kSprites);
}

// --- the report -----------------------------------------------------------------------

class Collector : public MedianRates {
  public:
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%d sprites a frame; millions of sprites per second (medians)\n", kSprites);
        std::printf("%-6s %10s %10s %10s %12s %14s\n", "case", "core", "sdl", "core/sdl",
                    "sdl_surface", "core/surface");
        for (const Pattern& pattern : kPatterns) {
            const double core = rate("core/", pattern), sdl = rate("sdl/", pattern),
                         surface = rate("sdl_surface/", pattern);
            std::printf("%-6s %10.2f %10.2f %9.2fx %12.2f %13.2fx\n", pattern.name, core / 1e6,
                        sdl / 1e6, sdl > 0 ? core / sdl : 0.0, surface / 1e6,
                        surface > 0 ? core / surface : 0.0);
        }
    }

  private:
    double rate(const std::string& peer, const Pattern& pattern) const {
        return MedianRates::rate(peer + pattern.name);
    }
};

int draw_once(const std::string& what, SdlPeer& window_peer, SdlPeer& surface_peer) {
    const size_t dash = what.rfind('-');
    const Pattern* pattern =
        dash == std::string::npos ? nullptr : pattern_named(what.substr(dash + 1));
    const std::string peer = dash == std::string::npos ? what : what.substr(0, dash);
    if (pattern == nullptr ||
        (peer != "core" && peer != "core_fill" && peer != "sdl" && peer != "sdl_surface")) {
        std::fprintf(stderr,
                     "usage: --draw-once=<core|core_fill|sdl|sdl_surface>-<one|16|every>\n");
        return 2;
    }
    if (peer == "core" || peer == "core_fill") {
        const bool fill = peer == "core_fill";
        // A first frame warms up the front end; the second is counted.
        int frames = 0;
        int64_t triangles = 0;
        std::string error = run_core([&](MirvoInterface* mv) {
            CoreFrame frame = core_frame(*pattern, mv);
            if (frames++ == 0) {
                fill ? bench_fill_core(&frame) : bench_draw_core(&frame);
                return true;
            }
            if (fill)
                bench_once([](const void* f) { bench_fill_core(static_cast<const CoreFrame*>(f)); },
                           &frame);
            else
                bench_once([](const void* f) { bench_draw_core(static_cast<const CoreFrame*>(f)); },
                           &frame);
            return false;
        }, &triangles);
        if (!error.empty() || triangles < 2 * 2 * kSprites) {
            std::fprintf(stderr, "the core drew %lld triangles for 2 frames of %d sprites %s\n",
                         static_cast<long long>(triangles), kSprites, error.c_str());
            return 1;
        }
    } else {
        SdlPeer& sdl = peer == "sdl" ? window_peer : surface_peer;
        if (!sdl.start(peer == "sdl")) {
            std::fprintf(stderr, "%s\n", sdl.error.c_str());
            return 1;
        }
        SdlFrame frame = sdl_frame(*pattern, sdl);
        bench_draw_sdl(&frame);
        bench_once([](const void* f) { bench_draw_sdl(static_cast<const SdlFrame*>(f)); }, &frame);
    }
    std::printf("sprites %d\n", kSprites);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        return 1;
    }
    static SdlPeer window_peer, surface_peer;

    const char kDrawOnce[] = "--draw-once=";
    if (argc == 2 && std::strncmp(argv[1], kDrawOnce, sizeof kDrawOnce - 1) == 0)
        return draw_once(argv[1] + sizeof kDrawOnce - 1, window_peer, surface_peer);

    std::vector<char*> arguments = initialise_interleaved_runs(argc, argv, 3);
    if (benchmark::ReportUnrecognizedArguments(static_cast<int>(arguments.size()), arguments.data()))
        return 1;

    window_peer.start(true);
    surface_peer.start(false);
    static std::string core_errors[std::size(kPatterns)];
    for (size_t i = 0; i < std::size(kPatterns); ++i) {
        const Pattern& pattern = kPatterns[i];
        CoreCheck check = check_core(pattern);
        core_errors[i] = check.error;
        if (check.error.empty())
            std::printf(
                "core, %s: a frame of %d sprites and the closing one took %lld draws "
                "(at least %lld), %lld texture binds\n",
                pattern.label, kSprites, static_cast<long long>(check.frame.draws),
                static_cast<long long>(fewest_draws(pattern)),
                static_cast<long long>(check.frame.textures));
        else
            std::printf("core, %s: %s\n", pattern.label, check.error.c_str());
    }
    for (size_t i = 0; i < std::size(kPatterns); ++i) {
        const Pattern* pattern = &kPatterns[i];
        const std::string suffix = pattern->name;
        benchmark::RegisterBenchmark(("core/" + suffix).c_str(), BM_Core, pattern, &core_errors[i])
            ->UseManualTime()
            ->MinTime(0.2);
        benchmark::RegisterBenchmark(("sdl/" + suffix).c_str(), BM_Sdl, pattern, &window_peer)
            ->UseManualTime()
            ->MinTime(0.2);
        benchmark::RegisterBenchmark(("sdl_surface/" + suffix).c_str(), BM_Sdl, pattern,
                                     &surface_peer)
            ->UseManualTime()
            ->MinTime(0.2);
    }
    Collector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    SDL_Quit();
    return 0;
}
