// The whole frame as a game sees it: the real mirvo executable, headless on
// ri_soft (SDL's offscreen video driver), unpaced at 1280x720, runs the benchmark
// program (frame_prog.c) for each scene, and beside it SDL2's software renderer
// draws the same scene into an SDL window surface and presents it (sprites by
// SDL_RenderCopy of one texture; text by SDL_RenderCopy of each glyph's texture,
// rendered once by SDL2_ttf from the same outline font and cropped to its pixels). The two take
// turns scene by scene for a few rounds in one invocation; the table gives the
// median and 99th-percentile frame times and the ratios SDL over mirvo, and the
// median processor time a frame (all threads of the process), which a busy shared
// machine disturbs less than the wall time.
// Options: --frames=N timed frames a run (default 120), --rounds=N (default 3),
// --scenes=a,b,... (default all), --game=DIR another runnable folder of the
// benchmark program (for example one kept from an earlier build, to compare).
#include <SDL.h>
#include <SDL_ttf.h>
#include <png.h>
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
    std::vector<std::string> scenes = {"empty", "rects", "sprites", "lines", "meshes", "text"};
};

const std::map<std::string, std::string> kLabels = {
    {"empty", "empty frame (clear and present)"},
    {"rects", "10,000 alpha-blended 32x32 FillRect"},
    {"sprites", "10,000 alpha-blended 32x32 sprites"},
    {"lines", "5,000 lines up to 100 px"},
    {"meshes", "100 DrawTriangles meshes, 200 triangles each"},
    {"text", "40 lines of 80 characters, DejaVu Sans 16 px"},
};

// Writes the sprite into the game folder as the PNG the benchmark program loads.
bool write_sprite(const std::string& game) {
    std::vector<uint32_t> pixels(SPRITE_SIZE * SPRITE_SIZE);
    frame_make_sprite(pixels.data());
    std::vector<uint8_t> rgba;
    // The sprite arrives as 0xAARRGGBB words. The shifts 16, 8, 0 and 24 emit R, G, B and A bytes
    // in that order, which is what PNG_FORMAT_RGBA expects.
    for (uint32_t p : pixels)
        for (int shift : {16, 8, 0, 24}) rgba.push_back(static_cast<uint8_t>(p >> shift));
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = SPRITE_SIZE;
    image.height = SPRITE_SIZE;
    image.format = PNG_FORMAT_RGBA;
    const std::string path = game + "/" + SPRITE_FILE;
    // The data folder inside the game directory may not exist yet, so it is created first.
    fs::create_directories(fs::path(path).parent_path());
    // A row stride of 0 tells libpng that the rows are packed one after another. It returns 0 on
    // failure and leaves the reason in image.message.
    if (png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) == 0) {
        std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), image.message);
        return false;
    }
    return true;
}

// Sorts a copy and picks the element at floor(q x count), held below the last index. With 120
// frames, q 0.5 gives index 60 (the 61st smallest) and q 0.99 gives floor(118.8) = 118. An empty
// list gives 0, which the table then shows as a ratio of 0.
double quantile(std::vector<double> values, double q) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, static_cast<size_t>(q * values.size()));
    return values[index];
}

// --- mirvo ------------------------------------------------------------------------

struct Times {
    // In milliseconds. wall and cpu grow in step, one entry each per timed frame.
    std::vector<double> wall, cpu;  // ms a frame
};

// Runs the executable once; appends its frame times. False when it failed.
bool run_mirvo(const std::string& game, const std::string& scene, int frames, Times& times) {
    // Uses one scratch folder per process id, so two benchmarks running at once do not share
    // result files. The folder is removed after each run.
    const fs::path work =
        fs::temp_directory_path() / ("mirvo-frame-bench-" + std::to_string(::getpid()));
    fs::create_directories(work);
    const fs::path result = work / "times.txt";
    // Removing an old result first means a run that writes nothing is seen as having no frames,
    // rather than reusing stale numbers.
    fs::remove(result);
    // The executable runs from the game folder with no display variables and the offscreen driver.
    // HOME and XDG_DATA_HOME point inside the scratch folder, so whatever it stores per user is
    // deleted afterwards. Its arguments are the scene, the warm-up, the timed frame count and the
    // result path. stdout is dropped and stderr is kept in the scratch folder.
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
    // Each line holds wall and processor microseconds. Dividing by 1000 gives the milliseconds
    // that Times holds.
    for (double wall, cpu; file >> wall >> cpu;) {
        read.wall.push_back(wall / 1000.0);
        read.cpu.push_back(cpu / 1000.0);
    }
    fs::remove_all(work);
    // A run counts only when it exited with status 0 and wrote exactly `frames` lines. Otherwise
    // nothing from it is appended, so partial runs never mix into the medians.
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
    // Opens a hidden window with SDL's software renderer and builds the scene data from the same
    // generators the benchmark program uses, then the sprite texture and the glyph textures. On a
    // false return, whatever was made so far stays in the members for stop to destroy.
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
        // SDL_RenderGeometry takes int indices, so the shared 16-bit mesh indices are widened once
        // here rather than every frame.
        for (uint16_t index : indices_) int_indices_.push_back(index);
        // One zero byte ends each line, so row n starts at n x (TEXT_COLUMNS + 1).
        text_.resize(TEXT_ROWS * (TEXT_COLUMNS + 1));
        frame_make_text(text_.data());
        std::vector<uint32_t> pixels(SPRITE_SIZE * SPRITE_SIZE);
        frame_make_sprite(pixels.data());
        sprite_ = texture_from(pixels.data(), SPRITE_SIZE, SPRITE_SIZE);
        return sprite_ != nullptr && load_glyphs();
    }

    // Destroys the textures before the renderer they were made with, then the window. Each pointer
    // is checked, so this also cleans up after a start that returned early.
    void stop() {
        for (Glyph& glyph : glyphs_)
            if (glyph.texture != nullptr) SDL_DestroyTexture(glyph.texture);
        if (sprite_ != nullptr) SDL_DestroyTexture(sprite_);
        if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
        if (window_ != nullptr) SDL_DestroyWindow(window_);
        renderer_ = nullptr;
        window_ = nullptr;
    }

    // Appends the frame times of `frames` frames after the warm-up.
    void run(const std::string& scene, int frames, Times& times) {
        auto last = std::chrono::steady_clock::now();
        double last_cpu = cpu_ms();
        // Each pass reads both clocks before drawing, so the gap to the previous pass covers one
        // whole draw plus present. Passes after the warm-up record that gap, and the last pass
        // only records and breaks. With kWarmUp 20 and 120 frames, passes 0 to 139 draw and passes
        // 21 to 140 record, giving 120 intervals for the draws of passes 20 to 139.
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
    // A glyph as a game on SDL keeps it: its pixels in a texture, cropped to where it
    // has any, with its offset from the pen and its advance.
    struct Glyph {
        // Null when the glyph has no visible pixel, as for the space. The pen still moves by
        // `advance`.
        SDL_Texture* texture = nullptr;
        SDL_Rect box{};  // from the pen at the line's top
        // Pixels the pen moves after this character, as reported by TTF_GlyphMetrics.
        int advance = 0;
    };

    // Creates a static ARGB8888 texture filled from tightly packed 32-bit pixels, hence the pitch
    // of width x 4. Blending is turned on so the alpha channel mixes with what is below. Returns
    // null when SDL cannot create the texture.
    SDL_Texture* texture_from(const uint32_t* pixels, int width, int height) {
        SDL_Texture* texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                                 SDL_TEXTUREACCESS_STATIC, width, height);
        if (texture == nullptr) return nullptr;
        SDL_UpdateTexture(texture, nullptr, pixels, width * 4);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        return texture;
    }

    // Renders printable ASCII 32 to 126 once in white, so the text scene can tint each row with a
    // colour mod instead of rendering again. Codes outside that range keep an empty Glyph, with no
    // texture and an advance of 0. A glyph that fails to render or convert is skipped, not treated
    // as an error.
    bool load_glyphs() {
        if (TTF_Init() != 0) return false;
        TTF_Font* font = TTF_OpenFont(FRAME_BENCH_FONT, TEXT_FONT_PIXELS);
        if (font == nullptr) return false;
        const SDL_Color white = {255, 255, 255, 255};
        for (int c = 32; c < 127; ++c) {
            Glyph& glyph = glyphs_[c];
            int min_x, max_x, min_y, max_y;
            TTF_GlyphMetrics(font, static_cast<Uint16>(c), &min_x, &max_x, &min_y, &max_y,
                             &glyph.advance);
            SDL_Surface* rendered = TTF_RenderGlyph_Blended(font, static_cast<Uint16>(c), white);
            if (rendered == nullptr) continue;
            // Converting to ARGB8888 puts alpha in the top byte of each 32-bit pixel, which the
            // scan below reads with >> 24.
            SDL_Surface* surface = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(rendered);
            if (surface == nullptr) continue;
            // The box of the pixels that are not clear.
            int left = surface->w, top = surface->h, right = -1, bottom = -1;
            // The bounds start inverted, with left and top at the size and right and bottom at -1.
            // The first pixel with any alpha then sets all four, and a glyph with none leaves
            // right below left.
            for (int y = 0; y < surface->h; ++y) {
                const auto* row = reinterpret_cast<const uint32_t*>(
                    static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch);
                for (int x = 0; x < surface->w; ++x)
                    if ((row[x] >> 24) != 0) {
                        left = std::min(left, x), right = std::max(right, x);
                        top = std::min(top, y), bottom = std::max(bottom, y);
                    }
            }
            // For example, visible pixels in columns 1 to 6 and rows 3 to 14 give the box {1, 3,
            // 6, 12}. Only those 72 pixels are copied, row by row, into the texture.
            if (right >= left) {
                std::vector<uint32_t> box;
                for (int y = top; y <= bottom; ++y)
                    for (int x = left; x <= right; ++x)
                        box.push_back(reinterpret_cast<const uint32_t*>(
                            static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch)[x]);
                glyph.box = {left, top, right - left + 1, bottom - top + 1};
                glyph.texture = texture_from(box.data(), glyph.box.w, glyph.box.h);
            }
            SDL_FreeSurface(surface);
        }
        // The glyph textures no longer need the font once they are filled, so the font and the
        // library are closed here.
        TTF_CloseFont(font);
        TTF_Quit();
        return true;
    }

    // Returns the processor time of the whole process, all threads, in milliseconds. run takes
    // only differences of it, so its zero point does not matter.
    static double cpu_ms() {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
    }

    void draw(const std::string& scene) {
        // Pending events are drained each frame, as a game loop would.
        for (SDL_Event event; SDL_PollEvent(&event) != 0;) {
        }
        // Blending is off for the clear, so the colour replaces the previous frame outright. It
        // also stays off for the opaque lines, while rects and meshes switch it on.
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, (FRAME_CLEAR_COLOUR >> 16) & 255,
                               (FRAME_CLEAR_COLOUR >> 8) & 255, FRAME_CLEAR_COLOUR & 255, 255);
        SDL_RenderClear(renderer_);
        if (scene == "rects") {
            SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
            for (const FrameRect& r : rects_) {
                // RECT_ALPHA matches mirvo's SetAlpha(0.5), which the benchmark program uses for
                // the same rectangles.
                SDL_SetRenderDrawColor(renderer_, (r.colour >> 16) & 255, (r.colour >> 8) & 255,
                                       r.colour & 255, RECT_ALPHA);
                const SDL_Rect rect{r.x, r.y, RECT_SIZE, RECT_SIZE};
                SDL_RenderFillRect(renderer_, &rect);
            }
        } else if (scene == "sprites") {
            // The sprites sit at the first SPRITE_COUNT rectangle positions, the same places the
            // benchmark program uses.
            for (int i = 0; i < SPRITE_COUNT; ++i) {
                const SDL_Rect rect{rects_[i].x, rects_[i].y, SPRITE_SIZE, SPRITE_SIZE};
                SDL_RenderCopy(renderer_, sprite_, nullptr, &rect);
            }
        } else if (scene == "text") {
            for (int row = 0; row < TEXT_ROWS; ++row) {
                const uint32_t colour = frame_palette[row % 8];
                const char* line = text_.data() + row * (TEXT_COLUMNS + 1);
                int pen = 0;
                for (const char* c = line; *c != 0; ++c) {
                    // The & 127 keeps any byte inside the 128-entry table. Characters without a
                    // texture are skipped but still advance the pen.
                    const Glyph& glyph = glyphs_[static_cast<unsigned char>(*c) & 127];
                    if (glyph.texture != nullptr) {
                        // The glyphs are white, so the colour mod gives each row its palette
                        // colour.
                        SDL_SetTextureColorMod(glyph.texture, (colour >> 16) & 255,
                                               (colour >> 8) & 255, colour & 255);
                        // The cropped box is placed relative to the pen and the line's top, which
                        // is row x TEXT_LINE_STEP. For row 2, that top is 36.
                        const SDL_Rect rect{pen + glyph.box.x, row * TEXT_LINE_STEP + glyph.box.y,
                                            glyph.box.w, glyph.box.h};
                        SDL_RenderCopy(renderer_, glyph.texture, nullptr, &rect);
                    }
                    pen += glyph.advance;
                }
            }
        } else if (scene == "lines") {
            for (const FrameLine& l : lines_) {
                SDL_SetRenderDrawColor(renderer_, (l.colour >> 16) & 255, (l.colour >> 8) & 255,
                                       l.colour & 255, 255);
                SDL_RenderDrawLine(renderer_, l.x1, l.y1, l.x2, l.y2);
            }
        } else if (scene == "meshes") {
            SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
            // One vertex buffer is refilled for each mesh, while a single index list is shared by
            // all of them.
            SDL_Vertex vertices[MESH_VERTICES];
            for (const FrameMesh& mesh : meshes_) {
                for (int i = 0; i < MESH_VERTICES; ++i) {
                    const FrameMeshVertex& v = mesh.vertices[i];
                    vertices[i].position = {v.x, v.y};
                    // The mesh colour is 0xAARRGGBB, so the shifts pick R, G, B and then A. Alpha
                    // 200 makes every triangle blend. tex_coord is ignored because no texture is
                    // passed.
                    vertices[i].color = {
                        static_cast<Uint8>(v.colour >> 16), static_cast<Uint8>(v.colour >> 8),
                        static_cast<Uint8>(v.colour), static_cast<Uint8>(v.colour >> 24)};
                    vertices[i].tex_coord = {0, 0};
                }
                SDL_RenderGeometry(renderer_, nullptr, vertices, MESH_VERTICES, int_indices_.data(),
                                   MESH_INDICES);
            }
        }
        // Every scene ends with a present. A name with no branch, such as "empty", draws only the
        // clear.
        SDL_RenderPresent(renderer_);
    }

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    // Also supplies the sprite positions.
    std::vector<FrameRect> rects_;
    std::vector<FrameLine> lines_;
    std::vector<FrameMesh> meshes_;
    std::vector<uint16_t> indices_;
    std::vector<int> int_indices_;
    std::vector<char> text_;
    SDL_Texture* sprite_ = nullptr;
    // Indexed directly by character code. load_glyphs decides which entries are filled.
    Glyph glyphs_[128];
};

Options read_options(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // Each option is matched by its prefix. The number after "--frames=" (9 characters) goes
        // through atoi, and anything unreadable or below 1 becomes 1.
        if (argument.rfind("--frames=", 0) == 0) {
            options.frames = std::max(1, std::atoi(argument.c_str() + 9));
        } else if (argument.rfind("--rounds=", 0) == 0) {
            options.rounds = std::max(1, std::atoi(argument.c_str() + 9));
        } else if (argument.rfind("--game=", 0) == 0) {
            options.game = argument.substr(7);
        } else if (argument.rfind("--scenes=", 0) == 0) {
            options.scenes.clear();
            // Names that are not in kLabels are dropped without a message. If none remain, no
            // scene runs and the table is empty.
            std::stringstream list(argument.substr(9));
            for (std::string name; std::getline(list, name, ',');)
                if (kLabels.count(name) != 0) options.scenes.push_back(name);
        } else {
            // Any other argument prints the usage line and exits with status 2.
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
    // Set before SDL_Init, so the peer in this process also uses the offscreen driver. Framebuffer
    // acceleration is turned off so that the window surface is drawn by software only.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        return 1;
    }
    // The sprite PNG must be in the game folder before the first mirvo run of the sprites scene
    // loads it.
    if (!write_sprite(options.game)) return 1;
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
                // run_mirvo comes first in the && so it still runs after an earlier failure. ok
                // only records that some run failed.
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
        // A scene whose mirvo runs all failed has empty times. That gives medians of 0 and a ratio
        // of 0 instead of a division by zero.
        const double m50 = quantile(m.wall, 0.5), m99 = quantile(m.wall, 0.99);
        const double s50 = quantile(sdl.wall, 0.5), s99 = quantile(sdl.wall, 0.99);
        const double mc = quantile(m.cpu, 0.5), sc = quantile(sdl.cpu, 0.5);
        std::printf("%-46s %9.3f %9.3f %9.3f %9.3f %6.2fx %6.2fx %9.3f %9.3f %6.2fx\n",
                    kLabels.at(scene).c_str(), m50, m99, s50, s99, m50 > 0 ? s50 / m50 : 0.0,
                    m99 > 0 ? s99 / m99 : 0.0, mc, sc, mc > 0 ? sc / mc : 0.0);
    }
    std::printf(
        "ratios: SDL's time over mirvo's (higher is faster for mirvo); cpu: median "
        "processor time a frame of the whole process, all threads\n");
    // Any failed mirvo run makes the exit status 1, though the table is still printed.
    return ok ? 0 : 1;
}
