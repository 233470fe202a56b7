// ri_soft against SDL2's own software renderer, side by side in one run, on three
// scenes at 1280x720: (a) 10,000 alpha-blended 32x32 sprites, (b) full-screen
// alpha-blended quads, (c) 1,000 rotated, scaled sprites with bilinear filtering.
// Before timing, both draw each scene once and the pictures are compared; the run
// fails when they differ by more than the tolerance. ri_soft is fed the way the
// core's batcher feeds it (a ring of 256-vertex buffers, one DrawIndexed per 64
// quads); SDL gets SDL_RenderCopy, or SDL_RenderCopyEx for the rotated sprites.
// Both finish a frame the way a game does, by presenting it into a window of their
// own: ri_soft's EndScene, SDL's SDL_RenderPresent.
// The compared pictures are written beside the executable's build folder as PNGs.
// `--draw-once=<ri_soft|sdl>/<scene>` draws one frame of a scene once, on one thread,
// inside bench_once, for counting instructions with callgrind (see callgrind.sh).
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "../interleaved_runs.h"
#include "../renderer_library.h"
#include "../renderer_scenes.h"

// Callgrind collects inside this function only: no inlining, no clones, no tail call.
#if defined(__clang__)
#define BENCH_ENTRY extern "C" __attribute__((noinline))
#else
#define BENCH_ENTRY extern "C" __attribute__((noipa))
#endif

BENCH_ENTRY void bench_once(void (*draw)(const void*), const void* context) {
    draw(context);
    asm volatile("" ::: "memory");
}

namespace {

using namespace renderer_scenes;

// --- ri_soft, fed like the core feeds it -----------------------------------------

class Soft : public RendererLibrary {
  public:
    bool start(SDL_Window* window, const std::vector<Pixels>& textures) {
        // MIRVO_RI_SOFT names another build of the library, to compare two builds.
        const char* path = std::getenv("MIRVO_RI_SOFT");
        return RendererLibrary::start(path != nullptr && *path != '\0' ? path : RI_SOFT_LIBRARY,
                                      window, textures);
    }
};

// --- SDL's software renderer in a window of the same size -------------------------

class Sdl {
  public:
    bool start(SDL_Window* window, const std::vector<Pixels>& textures) {
        window_ = window;
        renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        if (renderer_ == nullptr) return false;
        for (const Pixels& p : textures) {
            SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                               SDL_TEXTUREACCESS_STATIC, p.width, p.height);
            if (t == nullptr) return false;
            SDL_UpdateTexture(t, nullptr, p.data.data(), p.width * 4);
            SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
            textures_.push_back(t);
        }
        return true;
    }

    void draw(const Scene& scene) {
        SDL_SetRenderDrawColor(renderer_, 0x20, 0x30, 0x40, 255);
        SDL_RenderClear(renderer_);
        SDL_Texture* t = textures_[static_cast<size_t>(scene.texture)];
        int w = 0, h = 0;
        SDL_QueryTexture(t, nullptr, nullptr, &w, &h);
        SDL_SetTextureScaleMode(t, scene.rotated ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
        for (const Sprite& s : scene.sprites) {
            const float dw = static_cast<float>(w) * s.scale, dh = static_cast<float>(h) * s.scale;
            const SDL_FRect rect{s.x - dw / 2, s.y - dh / 2, dw, dh};
            if (scene.rotated)
                SDL_RenderCopyExF(renderer_, t, nullptr, &rect, s.angle * 180.0 / kPi, nullptr,
                                  SDL_FLIP_NONE);
            else
                SDL_RenderCopyF(renderer_, t, nullptr, &rect);
        }
        SDL_RenderPresent(renderer_);
    }

    SDL_Window* window() const { return window_; }

  private:
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::vector<SDL_Texture*> textures_;
};

Pixels window_picture(SDL_Window* window) {
    Pixels p{kWidth, kHeight, std::vector<uint32_t>(static_cast<size_t>(kWidth) * kHeight)};
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    SDL_Surface* converted = surface != nullptr
                                 ? SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0)
                                 : nullptr;
    if (converted == nullptr) return {};
    for (int y = 0; y < kHeight; ++y)
        std::memcpy(&p.data[static_cast<size_t>(y) * kWidth],
                    static_cast<const uint8_t*>(converted->pixels) + y * converted->pitch,
                    kWidth * 4);
    SDL_FreeSurface(converted);
    return p;
}

void save(const Pixels& p, const std::string& file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(p.width);
    image.height = static_cast<png_uint_32>(p.height);
    image.format = PNG_FORMAT_BGRA;
    png_image_write_to_file(&image, file.c_str(), 0, p.data.data(), 0, nullptr);
}

// --- the picture check ------------------------------------------------------------

// The two renderers agree on what is drawn where but not to the last bit:
// - SDL's blitters divide by 256 where ri_soft rounds a division by 255, so every
//   blended layer may leave SDL's pixel up to one level darker (never lighter): the
//   slack grows with the layers a scene stacks (sprites pile up about 11 deep on
//   average in (a), more in places; 16 quads in (b));
// - SDL rotates a sprite after scaling it into a whole-pixel picture and places it
//   on whole pixels, so a rotated sprite's edges and texels may land one pixel away:
//   a pixel counts as matching when one of the 3x3 pixels around it in the other
//   picture is within the slack.
struct Tolerance {
    int slack;         // levels per colour channel
    double mean;       // largest mean difference per channel, 0..255
    double unmatched;  // largest share of pixels without a match
};
const std::map<std::string, Tolerance> kTolerance = {
    {"a", {16, 6.0, 0.0005}},
    {"a2", {8, 1.5, 0.0005}},
    {"b", {16, 5.0, 0.0}},
    {"c", {16, 5.0, 0.005}},
};

bool within(uint32_t p, uint32_t q, int slack) {
    for (int c = 0; c < 3; ++c)
        if (std::abs(static_cast<int>((p >> (8 * c)) & 255) -
                     static_cast<int>((q >> (8 * c)) & 255)) > slack)
            return false;
    return true;
}

bool check_pictures(const Scene& scene, const Pixels& ours, const Pixels& theirs) {
    if (ours.data.size() != theirs.data.size() || ours.data.empty()) {
        std::printf("picture check %s: no picture to compare\n", scene.name);
        return false;
    }
    const Tolerance& t = kTolerance.at(scene.name);
    double total = 0;
    int64_t unmatched = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const uint32_t p = ours.data[static_cast<size_t>(y) * kWidth + x];
            for (int c = 0; c < 3; ++c)
                total += std::abs(
                    static_cast<int>((p >> (8 * c)) & 255) -
                    static_cast<int>((theirs.data[static_cast<size_t>(y) * kWidth + x] >> (8 * c)) &
                                     255));
            bool matched = false;
            for (int dy = -1; dy <= 1 && !matched; ++dy)
                for (int dx = -1; dx <= 1 && !matched; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx >= 0 && ny >= 0 && nx < kWidth && ny < kHeight)
                        matched =
                            within(p, theirs.data[static_cast<size_t>(ny) * kWidth + nx], t.slack);
                }
            unmatched += !matched;
        }
    const double mean = total / (3.0 * static_cast<double>(ours.data.size()));
    const double share = static_cast<double>(unmatched) / static_cast<double>(ours.data.size());
    const bool ok = mean <= t.mean && share <= t.unmatched;
    std::printf(
        "picture check (%s) %-44s mean difference %.2f (at most %.1f); unmatched beyond %d "
        "levels %.3f%% (at most %.2f%%): %s\n",
        scene.name, scene.label, mean, t.mean, t.slack, share * 100, t.unmatched * 100,
        ok ? "ok" : "FAILED");
    return ok;
}

// One frame of one scene, drawn after a frame that warms the caches and buffers.
int draw_once(const std::string& what, Soft& soft, Sdl& sdl, const std::vector<Scene>& scenes) {
    const size_t slash = what.find('/');
    const std::string renderer = what.substr(0, slash);
    const std::string name = slash == std::string::npos ? "" : what.substr(slash + 1);
    const Scene* scene = nullptr;
    for (const Scene& s : scenes)
        if (name == s.name) scene = &s;
    if (scene == nullptr || (renderer != "ri_soft" && renderer != "sdl")) {
        std::fprintf(stderr, "usage: --draw-once=<ri_soft|sdl>/<a|a2|b|c>\n");
        return 2;
    }
    static Soft* soft_renderer = &soft;
    static Sdl* sdl_renderer = &sdl;
    void (*draw)(const void*) =
        renderer == "sdl"
            ? +[](const void* s) { sdl_renderer->draw(*static_cast<const Scene*>(s)); }
            : +[](const void* s) { soft_renderer->draw(*static_cast<const Scene*>(s)); };
    soft.command("SoftRenderer_Threads", "1");
    draw(scene);
    bench_once(draw, scene);
    std::printf("sprites %zu\n", scene->sprites.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    initialise_interleaved_runs(argc, argv, 5);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window =
        SDL_CreateWindow("ri_soft bench", 0, 0, kWidth, kHeight, SDL_WINDOW_HIDDEN);
    SDL_Window* sdl_window =
        SDL_CreateWindow("SDL peer", 0, 0, kWidth, kHeight, SDL_WINDOW_HIDDEN);
    const std::vector<Pixels> textures = make_textures();
    const std::vector<Scene> scenes = make_scenes();
    static Soft soft;
    static Sdl sdl;
    if (window == nullptr || sdl_window == nullptr || !soft.start(window, textures) ||
        !sdl.start(sdl_window, textures)) {
        std::fprintf(stderr, "cannot start the renderers\n");
        return 1;
    }
    // "--kernels=portable|sse2|avx2" times another version of ri_soft's pixel kernels.
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--kernels=", 10) == 0)
            soft.command("SoftRenderer_Kernels", argv[i] + 10);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--draw-once=", 12) == 0)
            return draw_once(argv[i] + 12, soft, sdl, scenes);
    const std::string kernels = soft.command("SoftRenderer_Kernels", nullptr);
    std::printf("ri_soft: %s kernels, %s threads\n", kernels.c_str(),
                soft.command("SoftRenderer_Threads", nullptr));

    bool pictures_ok = true;
    for (const Scene& scene : scenes) {
        soft.draw(scene);
        sdl.draw(scene);
        const Pixels ours = window_picture(window), theirs = window_picture(sdl.window());
        save(ours, std::string(RI_SOFT_BENCH_PICTURES "/ri_soft_") + scene.name + ".png");
        save(theirs, std::string(RI_SOFT_BENCH_PICTURES "/sdl_") + scene.name + ".png");
        pictures_ok = check_pictures(scene, ours, theirs) && pictures_ok;
    }
    if (!pictures_ok) return 1;

    const std::string all_threads = soft.command("SoftRenderer_Threads", nullptr);
    for (const Scene& scene : scenes) {
        const Scene* s = &scene;
        const double items = static_cast<double>(scene.sprites.size());
        benchmark::RegisterBenchmark(
            (std::string("sdl/") + scene.name).c_str(),
            [s, items](benchmark::State& state) {
                for (auto _ : state) sdl.draw(*s);
                state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * items));
            })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(
            (std::string("ri_soft/") + scene.name).c_str(),
            [s, items, all_threads](benchmark::State& state) {
                soft.command("SoftRenderer_Threads", all_threads.c_str());
                for (auto _ : state) soft.draw(*s);
                state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * items));
            })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(
            (std::string("ri_soft_1_thread/") + scene.name).c_str(),
            [s, items, all_threads](benchmark::State& state) {
                soft.command("SoftRenderer_Threads", "1");
                for (auto _ : state) soft.draw(*s);
                soft.command("SoftRenderer_Threads", all_threads.c_str());
                state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * items));
            })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    MedianRates reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n%-48s %14s %14s %8s %14s\n", "scene (sprites per second)", "SDL", "ri_soft",
                "ratio", "ri_soft 1 thr");
    for (const Scene& scene : scenes) {
        const double theirs = reporter.rate(std::string("sdl/") + scene.name);
        const double ours = reporter.rate(std::string("ri_soft/") + scene.name);
        const double one = reporter.rate(std::string("ri_soft_1_thread/") + scene.name);
        std::printf("(%s) %-44s %14.0f %14.0f %7.1fx %14.0f\n", scene.name, scene.label, theirs,
                    ours, theirs > 0 ? ours / theirs : 0.0, one);
    }
    benchmark::Shutdown();
    return 0;
}
