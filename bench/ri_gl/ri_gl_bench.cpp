// ri_gl against SDL2's own OpenGL renderer (the "opengl" driver, batching on), side
// by side in one run on the same Mesa driver, with ri_soft's figure beside them, on
// the software renderer benchmark's scenes at 1280x720: (a) 10,000 alpha-blended
// 32x32 sprites, (b) full-screen alpha-blended quads, (c) 1,000 rotated, scaled
// sprites with bilinear filtering. Each frame is finished (glFinish) so that the
// time is the drawing's, not the queueing's. ri_gl and ri_soft are fed as the core
// feeds them (a ring of 256-vertex buffers, one DrawIndexed per 64 quads); SDL gets
// SDL_RenderCopy, or SDL_RenderCopyEx for the rotated sprites. Draw calls per frame
// are ri_gl's own count ("GL_Statistics"); SDL's GL back end issues one draw call
// per copied texture (its command queue draws each copy as a strip of its own).
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "../interleaved_runs.h"
#include "../renderer_library.h"
#include "../renderer_scenes.h"
#include "mirvo/mirvo.h"

namespace {

using namespace renderer_scenes;

// --- a Mirvo renderer library, fed like the core feeds it ---------------------------

// Each frame is finished, so that its time is the drawing's, not the queueing's.
class Library : public RendererLibrary {
  protected:
    void finish() override {
        if (gl_context() != nullptr) glFinish();
    }
};

// --- SDL's OpenGL renderer on a window of its own ----------------------------------

class SdlGl {
  public:
    bool start(const std::vector<Pixels>& textures) {
        window_ = SDL_CreateWindow("SDL opengl", 0, 0, kWidth, kHeight,
                                   SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
        if (window_ == nullptr) return false;
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
        SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
        if (renderer_ == nullptr) return false;
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(renderer_, &info);
        if (std::strcmp(info.name, "opengl") != 0) return false;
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
        glFinish();
    }

  private:
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::vector<SDL_Texture*> textures_;
};

// CPU seconds of the whole process, every thread included: the driver's rasteriser
// threads and ri_soft's workers count as much as the caller's own. On a machine
// shared with other work this is the figure that load disturbs least.
double process_cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Frames a wall-clock second (items per second) and frames a CPU second ("cpu_fps").
template <typename Draw>
void time_frames(benchmark::State& state, const Draw& draw) {
    const double start = process_cpu_seconds();
    for (auto _ : state) draw();
    const double spent = process_cpu_seconds() - start;
    const auto frames = static_cast<double>(state.iterations());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.counters["cpu_fps"] = spent > 0 ? frames / spent : 0.0;
}

}  // namespace

int main(int argc, char** argv) {
    initialise_interleaved_runs(argc, argv, 5);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        return 1;
    }
    const std::vector<Pixels> textures = make_textures();
    const std::vector<Scene> scenes = make_scenes();
    static Library gl, soft;
    static SdlGl sdl;
    SDL_Window* gl_window = SDL_CreateWindow("ri_gl bench", 0, 0, kWidth, kHeight,
                                             SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
    SDL_Window* soft_window =
        SDL_CreateWindow("ri_soft bench", 0, 0, kWidth, kHeight, SDL_WINDOW_HIDDEN);
    if (gl_window == nullptr || soft_window == nullptr ||
        !gl.start(RI_GL_LIBRARY, gl_window, textures) ||
        !soft.start(RI_SOFT_LIBRARY, soft_window, textures) || !sdl.start(textures)) {
        std::fprintf(stderr, "cannot start the renderers (no OpenGL here?)\n");
        return 1;
    }
    std::printf("ri_gl: %s\n", glGetString(GL_RENDERER));

    // Draw calls a frame, counted by ri_gl itself. With MIRVO_BENCH_SHOTS=<folder>
    // each renderer's first frame of each scene is written there, to be looked at.
    std::map<std::string, std::string> draws;
    const char* shots = std::getenv("MIRVO_BENCH_SHOTS");
    for (const Scene& scene : scenes) {
        gl.command("GL_Statistics", nullptr);
        gl.draw(scene);
        draws[scene.name] = gl.command("GL_Statistics", nullptr);
        if (shots == nullptr) continue;
        soft.draw(scene);
        for (auto [who, library] : {std::pair{"ri_gl", &gl}, std::pair{"ri_soft", &soft}}) {
            const std::string file = std::string(shots) + "/" + who + "_" + scene.name + ".png";
            library->activate();
            const char* result = library->command("Screenshot", file.c_str());
            std::printf("%s: %s\n", file.c_str(), result != nullptr ? result : "failed");
        }
    }

    for (const Scene& scene : scenes) {
        const Scene* s = &scene;
        benchmark::RegisterBenchmark(
            (std::string("sdl_opengl/") + scene.name).c_str(),
            [s](benchmark::State& state) { time_frames(state, [s] { sdl.draw(*s); }); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(
            (std::string("ri_gl/") + scene.name).c_str(),
            [s](benchmark::State& state) { time_frames(state, [s] { gl.draw(*s); }); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(
            (std::string("ri_soft/") + scene.name).c_str(),
            [s](benchmark::State& state) { time_frames(state, [s] { soft.draw(*s); }); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    MedianRates reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    double load[3] = {};
    const bool loaded = getloadavg(load, 3) == 3;
    std::printf(
        "\nFrames a second (wall clock) and frames a CPU second of the process (all its\n"
        "threads), medians; load average at the end: %.2f %.2f %.2f\n",
        loaded ? load[0] : 0.0, loaded ? load[1] : 0.0, loaded ? load[2] : 0.0);
    std::printf("%-44s %15s %15s %15s %15s  %s\n", "scene", "SDL opengl", "ri_gl", "ratio",
                "ri_soft", "draw calls a frame: ri_gl / SDL");
    std::printf("%-44s %15s %15s %15s %15s\n", "", "wall / cpu", "wall / cpu", "wall / cpu",
                "wall / cpu");
    for (const Scene& scene : scenes) {
        auto both = [&](const std::string& who, double& wall, double& cpu) {
            wall = reporter.rate(who + "/" + scene.name);
            cpu = reporter.value(who + "/" + scene.name, "cpu_fps");
        };
        double theirs = 0, theirs_cpu = 0, ours = 0, ours_cpu = 0, soft_wall = 0, soft_cpu = 0;
        both("sdl_opengl", theirs, theirs_cpu);
        both("ri_gl", ours, ours_cpu);
        both("ri_soft", soft_wall, soft_cpu);
        std::printf("(%s) %-40s %7.1f/%7.1f %7.1f/%7.1f %6.1fx/%6.1fx %7.1f/%7.1f  %s / %zu\n",
                    scene.name, scene.label, theirs, theirs_cpu, ours, ours_cpu,
                    theirs > 0 ? ours / theirs : 0.0, theirs_cpu > 0 ? ours_cpu / theirs_cpu : 0.0,
                    soft_wall, soft_cpu, draws[scene.name].c_str(), scene.sprites.size());
    }
    benchmark::Shutdown();
    return 0;
}
