// The whole frame as a game sees it: the real mirvo executable, headless on
// ri_soft (SDL's offscreen video driver), unpaced at 1280x720, runs the benchmark
// program (frame_prog.c) for each scene, and beside it SDL2's software renderer
// draws the same scene into an SDL window surface and presents it. The two take
// turns scene by scene for a few rounds in one invocation; the table gives the
// median and 99th-percentile frame times and the ratios SDL over mirvo, and the
// median processor time a frame (all threads of the process), which a busy shared
// machine disturbs less than the wall time.
// Options: --frames=N timed frames a run (default 120), --rounds=N (default 3),
// --scenes=a,b,... (default all), --game=DIR another runnable folder of the
// benchmark program (for example one kept from an earlier build, to compare).
#include <SDL.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "frame_scenes.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWarmUp = 20;

struct Options {
    int frames = 120;
    int rounds = 3;
    std::string game = FRAME_BENCH_GAME;
    std::vector<std::string> scenes = {"empty", "rects", "lines", "meshes"};
};

// Scenes a game draws that cannot be drawn yet; listed so the table says so.
const char* const kSkipped[][2] = {
    {"sprites", "10,000 textured 32x32 sprites: needs bitmaps loaded by the core"},
    {"text", "a screen of text: needs the font manager"},
};

const std::map<std::string, std::string> kLabels = {
    {"empty", "empty frame (clear and present)"},
    {"rects", "10,000 alpha-blended 32x32 FillRect"},
    {"lines", "5,000 lines up to 100 px"},
    {"meshes", "100 DrawTriangles meshes, 200 triangles each"},
};

double quantile(std::vector<double> values, double q) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, static_cast<size_t>(q * values.size()));
    return values[index];
}

// --- mirvo ------------------------------------------------------------------------

struct Times {
    std::vector<double> wall, cpu;  // ms a frame
};

// Runs the executable once; appends its frame times. False when it failed.
bool run_mirvo(const std::string& game, const std::string& scene, int frames, Times& times) {
    const fs::path work =
        fs::temp_directory_path() / ("mirvo-frame-bench-" + std::to_string(::getpid()));
    fs::create_directories(work);
    const fs::path result = work / "times.txt";
    fs::remove(result);
    const std::string command = "cd '" + game +
                                "' && env -u DISPLAY -u WAYLAND_DISPLAY "
                                "SDL_VIDEODRIVER=offscreen MIRVO_NONINTERACTIVE=1 HOME='" +
                                work.string() + "' XDG_DATA_HOME='" + work.string() +
                                "/data' ./mirvo " + scene + " " + std::to_string(kWarmUp) + " " +
                                std::to_string(frames) + " '" + result.string() +
                                "' > /dev/null 2> '" + (work / "stderr.txt").string() + "'";
    const int status = std::system(command.c_str());
    std::ifstream file(result);
    Times read;
    for (double wall, cpu; file >> wall >> cpu;) {
        read.wall.push_back(wall / 1000.0);
        read.cpu.push_back(cpu / 1000.0);
    }
    fs::remove_all(work);
    if (status != 0 || static_cast<int>(read.wall.size()) != frames) {
        std::fprintf(stderr, "mirvo run for %s failed (status %d, %zu frames)\n", scene.c_str(),
                     status, read.wall.size());
        return false;
    }
    times.wall.insert(times.wall.end(), read.wall.begin(), read.wall.end());
    times.cpu.insert(times.cpu.end(), read.cpu.begin(), read.cpu.end());
    return true;
}

// --- SDL2's software renderer into a window surface ------------------------------

class SdlPeer {
  public:
    bool start() {
        window_ = SDL_CreateWindow("frame bench peer", 0, 0, FRAME_WIDTH, FRAME_HEIGHT,
                                   SDL_WINDOW_HIDDEN);
        if (window_ == nullptr) return false;
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (renderer_ == nullptr) return false;
        rects_.resize(RECT_COUNT);
        lines_.resize(LINE_COUNT);
        meshes_.resize(MESH_COUNT);
        indices_.resize(MESH_INDICES);
        frame_make_rects(rects_.data());
        frame_make_lines(lines_.data());
        frame_make_meshes(meshes_.data(), indices_.data());
        for (uint16_t index : indices_) int_indices_.push_back(index);
        return true;
    }

    void stop() {
        if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
        if (window_ != nullptr) SDL_DestroyWindow(window_);
        renderer_ = nullptr;
        window_ = nullptr;
    }

    // Appends the frame times of `frames` frames after the warm-up.
    void run(const std::string& scene, int frames, Times& times) {
        auto last = std::chrono::steady_clock::now();
        double last_cpu = cpu_ms();
        for (int frame = 0; frame <= kWarmUp + frames; ++frame) {
            const auto start = std::chrono::steady_clock::now();
            const double cpu = cpu_ms();
            if (frame > kWarmUp) {
                times.wall.push_back(
                    std::chrono::duration<double, std::milli>(start - last).count());
                times.cpu.push_back(cpu - last_cpu);
            }
            last = start;
            last_cpu = cpu;
            if (frame == kWarmUp + frames) break;
            draw(scene);
        }
    }

  private:
    static double cpu_ms() {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
    }

    void draw(const std::string& scene) {
        for (SDL_Event event; SDL_PollEvent(&event) != 0;) {
        }
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, (FRAME_CLEAR_COLOUR >> 16) & 255,
                               (FRAME_CLEAR_COLOUR >> 8) & 255, FRAME_CLEAR_COLOUR & 255, 255);
        SDL_RenderClear(renderer_);
        if (scene == "rects") {
            SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
            for (const FrameRect& r : rects_) {
                SDL_SetRenderDrawColor(renderer_, (r.colour >> 16) & 255, (r.colour >> 8) & 255,
                                       r.colour & 255, RECT_ALPHA);
                const SDL_Rect rect{r.x, r.y, RECT_SIZE, RECT_SIZE};
                SDL_RenderFillRect(renderer_, &rect);
            }
        } else if (scene == "lines") {
            for (const FrameLine& l : lines_) {
                SDL_SetRenderDrawColor(renderer_, (l.colour >> 16) & 255, (l.colour >> 8) & 255,
                                       l.colour & 255, 255);
                SDL_RenderDrawLine(renderer_, l.x1, l.y1, l.x2, l.y2);
            }
        } else if (scene == "meshes") {
            SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
            SDL_Vertex vertices[MESH_VERTICES];
            for (const FrameMesh& mesh : meshes_) {
                for (int i = 0; i < MESH_VERTICES; ++i) {
                    const FrameMeshVertex& v = mesh.vertices[i];
                    vertices[i].position = {v.x, v.y};
                    vertices[i].color = {
                        static_cast<Uint8>(v.colour >> 16), static_cast<Uint8>(v.colour >> 8),
                        static_cast<Uint8>(v.colour), static_cast<Uint8>(v.colour >> 24)};
                    vertices[i].tex_coord = {0, 0};
                }
                SDL_RenderGeometry(renderer_, nullptr, vertices, MESH_VERTICES, int_indices_.data(),
                                   MESH_INDICES);
            }
        }
        SDL_RenderPresent(renderer_);
    }

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::vector<FrameRect> rects_;
    std::vector<FrameLine> lines_;
    std::vector<FrameMesh> meshes_;
    std::vector<uint16_t> indices_;
    std::vector<int> int_indices_;
};

Options read_options(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("--frames=", 0) == 0) {
            options.frames = std::max(1, std::atoi(argument.c_str() + 9));
        } else if (argument.rfind("--rounds=", 0) == 0) {
            options.rounds = std::max(1, std::atoi(argument.c_str() + 9));
        } else if (argument.rfind("--game=", 0) == 0) {
            options.game = argument.substr(7);
        } else if (argument.rfind("--scenes=", 0) == 0) {
            options.scenes.clear();
            std::stringstream list(argument.substr(9));
            for (std::string name; std::getline(list, name, ',');)
                if (kLabels.count(name) != 0) options.scenes.push_back(name);
        } else {
            std::fprintf(stderr,
                         "usage: %s [--frames=N] [--rounds=N] [--scenes=a,b] [--game=DIR]\n",
                         argv[0]);
            std::exit(2);
        }
    }
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = read_options(argc, argv);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        return 1;
    }
    SdlPeer peer;
    if (!peer.start()) {
        std::fprintf(stderr, "cannot start SDL's software renderer: %s\n", SDL_GetError());
        return 1;
    }
    std::printf("%d rounds of %d timed frames a scene after %d warm-up frames, 1280x720\n",
                options.rounds, options.frames, kWarmUp);
    std::map<std::string, Times> mirvo_times, sdl_times;
    bool ok = true;
    for (int round = 0; round < options.rounds; ++round)
        for (const std::string& scene : options.scenes) {
            // The order within a pair alternates, so neither always runs first.
            if (round % 2 == 0) {
                ok = run_mirvo(options.game, scene, options.frames, mirvo_times[scene]) && ok;
                peer.run(scene, options.frames, sdl_times[scene]);
            } else {
                peer.run(scene, options.frames, sdl_times[scene]);
                ok = run_mirvo(options.game, scene, options.frames, mirvo_times[scene]) && ok;
            }
        }
    peer.stop();
    SDL_Quit();

    std::printf("\n%-46s %9s %9s %9s %9s %7s %7s %9s %9s %7s\n", "scene (frame time, ms)",
                "mirvo med", "mirvo p99", "SDL med", "SDL p99", "med x", "p99 x", "mirvo cpu",
                "SDL cpu", "cpu x");
    for (const std::string& scene : options.scenes) {
        const Times& m = mirvo_times[scene];
        const Times& sdl = sdl_times[scene];
        const double m50 = quantile(m.wall, 0.5), m99 = quantile(m.wall, 0.99);
        const double s50 = quantile(sdl.wall, 0.5), s99 = quantile(sdl.wall, 0.99);
        const double mc = quantile(m.cpu, 0.5), sc = quantile(sdl.cpu, 0.5);
        std::printf("%-46s %9.3f %9.3f %9.3f %9.3f %6.2fx %6.2fx %9.3f %9.3f %6.2fx\n",
                    kLabels.at(scene).c_str(), m50, m99, s50, s99, m50 > 0 ? s50 / m50 : 0.0,
                    m99 > 0 ? s99 / m99 : 0.0, mc, sc, mc > 0 ? sc / mc : 0.0);
    }
    for (const auto& skipped : kSkipped) std::printf("%-46s skipped: %s\n", skipped[0], skipped[1]);
    std::printf(
        "ratios: SDL's time over mirvo's (higher is faster for mirvo); cpu: median "
        "processor time a frame of the whole process, all threads\n");
    return ok ? 0 : 1;
}
