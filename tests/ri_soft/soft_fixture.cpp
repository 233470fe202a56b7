// The test side of ri_soft: its core interface, window, painter and PNG helpers.
#include "soft_fixture.h"

#include <SDL.h>
#include <dlfcn.h>
#include <png.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace mirvo::test {

namespace stdfs = std::filesystem;

namespace {

// --- the core interface of the tests ------------------------------------------

struct CoreState {
    std::mutex mutex;
    std::vector<std::string> lines;
    stdfs::path folder;
    std::map<FileHandle*, std::FILE*> files;
    // When true, test_open returns null for every name, which lets a test make each file open
    // fail; TestCore's constructor turns it back off.
    bool fail_opening = false;
};

// A function-local static is built on first use and shared by every TestCore and by the plain
// callbacks in the table, which have no object to reach it through.
CoreState& state() {
    static CoreState s;
    return s;
}

// Formats into a fixed 4096-byte buffer; vsnprintf truncates a longer message, so a stored line
// holds at most 4095 characters.
void capture(const char* format, va_list args) {
    char text[4096];
    std::vsnprintf(text, sizeof text, format, args);
    std::lock_guard<std::mutex> lock(state().mutex);
    state().lines.emplace_back(text);
}

int32_t test_print(const char* format, ...) {
    va_list args;
    va_start(args, format);
    capture(format, args);
    va_end(args);
    return 0;
}

// The level is dropped, so Log and Popup lines land in the same list as Print lines with nothing
// to tell them apart.
int32_t test_log(LogLevel, const char* format, ...) {
    va_list args;
    va_start(args, format);
    capture(format, args);
    va_end(args);
    return 0;
}

stdfs::path host_path(const char* name) {
    std::string text = name;
    const size_t prefix = text.find("://");
    if (prefix != std::string::npos) text = text.substr(0, prefix) + "/" + text.substr(prefix + 3);
    return state().folder / text;
}

// Appends "b" to the mode, so "w" opens as "wb"; the new FileHandle is only a key into files and
// its contents are never read here.
FileHandle* test_open(const char* name, const char* mode) {
    if (state().fail_opening || name == nullptr || mode == nullptr) return nullptr;
    const std::string binary = std::string(mode) + "b";
    std::FILE* file = std::fopen(host_path(name).c_str(), binary.c_str());
    if (file == nullptr) return nullptr;
    auto* handle = new FileHandle{};
    state().files[handle] = file;
    return handle;
}

// Returns the count fwrite reports, so a short write shows as a smaller number; an unknown handle
// or a length of zero or less gives 0.
int32_t test_write(const void* data, int32_t length, FileHandle* handle) {
    auto found = state().files.find(handle);
    if (found == state().files.end() || length <= 0) return 0;
    return static_cast<int32_t>(std::fwrite(data, 1, static_cast<size_t>(length), found->second));
}

int32_t test_read(void* data, int32_t length, FileHandle* handle) {
    auto found = state().files.find(handle);
    if (found == state().files.end() || length <= 0) return 0;
    return static_cast<int32_t>(std::fread(data, 1, static_cast<size_t>(length), found->second));
}

// Closes the stream, drops the map entry and deletes the handle; a handle not in the map is left
// untouched.
void test_close(FileHandle* handle) {
    auto found = state().files.find(handle);
    if (found == state().files.end()) return;
    std::fclose(found->second);
    state().files.erase(found);
    delete handle;
}

// Errors are caught in error and ignored; it reports 1 either way, also when the folder already
// exists.
bool8 test_create_dir(const char* name) {
    std::error_code error;
    stdfs::create_directories(host_path(name), error);
    return 1;
}

// Built once; only the eight entries set here are filled, and every other member stays zero from
// value-initialisation.
MirvoInterface& test_table() {
    static MirvoInterface table = [] {
        MirvoInterface t{};
        t.Print = test_print;
        t.Log = test_log;
        t.Popup = test_log;
        t.OpenFile = test_open;
        t.WriteFile = test_write;
        t.ReadFile = test_read;
        t.CloseFile = test_close;
        t.CreateDir = test_create_dir;
        return t;
    }();
    return table;
}

// The lambda runs once per process, so SDL video is started once and never quit here; later calls
// only repeat the assert.
void ensure_video() {
    static bool started = [] {
#ifdef RI_FIXTURE_OPENGL
        // The offscreen driver (OpenGL through EGL) unless a run chose another, such
        // as x11 on a virtual display.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
#else
        // Always the offscreen driver: the same pixels on every machine, no display needed.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
#endif
        return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }();
    // ASSERT_TRUE returns only from ensure_video, so the calling constructor carries on after the
    // failure is recorded.
    ASSERT_TRUE(started) << SDL_GetError();
}

}  // namespace

// Resets the shared state for the running test: it clears the captured lines, turns fail_opening
// off and recreates a folder named from the process id and test name, such as
// ri_soft_test_4242_Foo. It needs a running test for current_test_info.
TestCore::TestCore() {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().lines.clear();
    state().fail_opening = false;
    state().folder = stdfs::temp_directory_path() /
                     ("ri_soft_test_" + std::to_string(::getpid()) + "_" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
    stdfs::remove_all(state().folder);
    stdfs::create_directories(state().folder);
    context_.core = &test_table();
}

// The error_code overload keeps a failed removal from throwing in the destructor.
TestCore::~TestCore() {
    std::error_code error;
    stdfs::remove_all(state().folder, error);
}

MirvoInterface* TestCore::table() {
    return &test_table();
}
const stdfs::path& TestCore::folder() const {
    return state().folder;
}

// Returns a copy taken under the lock, so the caller reads it while the renderer may still log.
std::vector<std::string> TestCore::log_lines() const {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().lines;
}

void TestCore::fail_opening(bool fail) {
    state().fail_opening = fail;
}

// --- the library ------------------------------------------------------------------

RendImp* ri_soft() {
    // dlopen and dlsym run once per process, and the library is never closed, so the pointer stays
    // valid across tests. A missing library or symbol leaves null for the whole run.
    static RendImp* imp = [] {
        void* library = ::dlopen(RI_SOFT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return static_cast<RendImp*>(nullptr);
        auto get =
            reinterpret_cast<MIRVO_RendImp_GetInterfaceFn>(::dlsym(library, MV_RENDIMP_EXPORT));
        return get != nullptr ? get() : nullptr;
    }();
    return imp;
}

SoftRenderer::SoftRenderer(int32_t width, int32_t height, bool with_window) {
    ensure_video();
    imp_ = ri_soft();
    // Returning here leaves imp_ null, so the destructor skips Shutdown and the kernel command.
    if (imp_ == nullptr) {
        ADD_FAILURE() << "ri_soft.so did not load: " << RI_SOFT_LIBRARY;
        return;
    }
    if (with_window) {
#ifdef RI_FIXTURE_OPENGL
        const Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL;
#else
        const Uint32 flags = SDL_WINDOW_HIDDEN;
#endif
        window_ = SDL_CreateWindow("renderer test", 0, 0, width, height, flags);
        EXPECT_NE(window_, nullptr) << SDL_GetError();
    }
    // Set before SetCoreInterface and Init; without a window the host window stays null.
    core_.context()->host_window = window_;
    ops().SetCoreInterface(imp_, core_.table());
    ParameterBlock parameters{};
    parameters.width = width;
    parameters.height = height;
    parameters.windowed = 1;
    // Init signals success with a nonzero result.
    initialised_ = ops().Init(imp_, core_.table(), core_.context(), &parameters) != 0;
    EXPECT_TRUE(initialised_);
    // The state the core's frame sets before the program draws.
    ops().SetBlendMode(imp_, 0);
    ops().SetDrawMode(imp_, 1);
    ops().SetTexture(imp_, 0, nullptr);
}

// Shutdown runs before the window it drew into is destroyed.
SoftRenderer::~SoftRenderer() {
    if (imp_ != nullptr) {
        ops().Shutdown(imp_);
#ifndef RI_FIXTURE_OPENGL
        // The library stays loaded for the process, so a kernel setting one test chose would
        // otherwise carry into later renderers; this sets it back to "best".
        command("SoftRenderer_Kernels", "best");
#endif
    }
    if (window_ != nullptr) SDL_DestroyWindow(window_);
}

const char* SoftRenderer::command(const char* name, const char* argument) {
    return reinterpret_cast<const char*>(ops().ExtensionCommand(imp_, name, argument));
}

// Ends the scene, then has the renderer write a PNG through test_open, which host_path sends to
// folder/user/frames/frame.png. Each call overwrites the previous file, and a result other than
// "OK" gives an empty Image.
Image SoftRenderer::frame() {
    ops().EndScene(imp_);
    const char* result = command("Screenshot", "user://frames/frame.png");
    if (result == nullptr || std::strcmp(result, "OK") != 0) {
        ADD_FAILURE() << "Screenshot failed";
        return {};
    }
    return read_png(core_.folder() / "user/frames/frame.png");
}

// Converts to ARGB8888 so each pixel is one uint32_t in the layout argb builds. Rows are copied
// one by one because pitch can exceed width*4. An empty image comes back when SDL gives no
// surface.
Image SoftRenderer::window_pixels() const {
    Image image;
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) return image;
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    if (converted == nullptr) return image;
    image.width = converted->w;
    image.height = converted->h;
    image.pixels.resize(static_cast<size_t>(image.width) * image.height);
    for (int32_t y = 0; y < image.height; ++y)
        std::memcpy(&image.pixels[static_cast<size_t>(y) * image.width],
                    static_cast<const uint8_t*>(converted->pixels) + y * converted->pitch,
                    static_cast<size_t>(image.width) * 4);
    SDL_FreeSurface(converted);
    return image;
}

// --- the painter ------------------------------------------------------------------

Painter::Painter(SoftRenderer& renderer) : renderer_(renderer) {
    RendImp* imp = renderer.imp();
    const RendImpOps& ops = renderer.ops();
    // 256 vertices hold 64 quads of four, and 384 indices are 64 quads of six.
    vertices_ = ops.CreateVertexBuffer(imp, 256);
    quad_indices_ = ops.CreateIndexBuffer(imp, 384);
    // The triangle buffers take 32768 vertices and 32768 indices.
    triangle_vertices_ = ops.CreateVertexBuffer(imp, 32768);
    triangle_indices_ = ops.CreateIndexBuffer(imp, 32768);
    uint16_t* index = ops.LockIndexBuffer(imp, quad_indices_);
    // Quad q uses vertices 4q..4q+3 as triangles (0,1,2) and (1,2,3); for q=2 that gives
    // 8,9,10,9,10,11. The highest index, 4*63+3=255, is the last of the 256 vertices.
    for (uint16_t q = 0; q < 64; ++q) {
        const uint16_t pattern[6] = {0, 1, 2, 1, 2, 3};
        for (int i = 0; i < 6; ++i) index[q * 6 + i] = static_cast<uint16_t>(4 * q + pattern[i]);
    }
    ops.UnlockIndexBuffer(imp, quad_indices_);
}

Painter::~Painter() {
    const RendImpOps& ops = renderer_.ops();
    ops.ReleaseVertexBuffer(renderer_.imp(), vertices_);
    ops.ReleaseIndexBuffer(renderer_.imp(), quad_indices_);
    ops.ReleaseVertexBuffer(renderer_.imp(), triangle_vertices_);
    ops.ReleaseIndexBuffer(renderer_.imp(), triangle_indices_);
}

// The pixels are moved into the Texture and bitmap.pixels points at that vector's data, so the
// Texture must outlive the upload and its vector must not be reallocated.
void Painter::upload(Texture& texture, int32_t width, int32_t height,
                     std::vector<uint32_t> pixels) {
    texture.pixels = std::move(pixels);
    texture.bitmap = Bitmap{};
    texture.bitmap.width = texture.bitmap.pixel_width = width;
    texture.bitmap.height = texture.bitmap.pixel_height = height;
    texture.bitmap.pixels = texture.pixels.data();
    texture.bitmap.state = MV_BITMAP_READY;
    ASSERT_TRUE(renderer_.ops().UploadBitmap(renderer_.imp(), &texture.bitmap));
    // Marked loaded only after UploadBitmap succeeds, because the ASSERT returns early otherwise.
    texture.bitmap.hw.loaded = 1;
}

void Painter::free(Texture& texture) {
    renderer_.ops().FreeBitmapData(renderer_.imp(), &texture.bitmap.hw);
    // Zeroing hw means a later bind of this texture passes null renderer_data.
    texture.bitmap.hw = BitmapHardwareData{};
}

// Always unit 0; a null texture unbinds it.
void Painter::bind(const Texture* texture) {
    renderer_.ops().SetTexture(renderer_.imp(), 0,
                               texture != nullptr ? texture->bitmap.hw.renderer_data : nullptr);
}

void Painter::blend(int32_t mode) {
    renderer_.ops().SetBlendMode(renderer_.imp(), mode);
}
void Painter::draw_mode(int32_t mode) {
    renderer_.ops().SetDrawMode(renderer_.imp(), mode);
}

void Painter::clear(uint32_t rgb, uint32_t transparency) {
    renderer_.ops().Clear(renderer_.imp(), rgb, transparency, 0);
}

// Each call overwrites the first four vertices of the shared buffer and draws two triangles from
// the first six quad indices, so every quad is its own DrawIndexed.
void Painter::quad(const Vertex corners[4]) {
    Vertex* v = renderer_.ops().LockVertexBuffer(renderer_.imp(), vertices_);
    std::memcpy(v, corners, 4 * sizeof(Vertex));
    renderer_.ops().UnlockVertexBuffer(renderer_.imp(), vertices_);
    renderer_.ops().DrawIndexed(renderer_.imp(), vertices_, 4, quad_indices_, 2);
}

void Painter::quad(float x0, float y0, float x1, float y1, uint32_t colour, float u0, float v0,
                   float u1, float v1) {
    const Vertex corners[4] = {vertex(x0, y0, colour, u0, v0), vertex(x1, y0, colour, u1, v0),
                               vertex(x0, y1, colour, u0, v1), vertex(x1, y1, colour, u1, v1)};
    quad(corners);
}

// Each corner offset is rotated and added to the centre. With w=4, h=2 and angle π/2 (c=0, s=1),
// the top-left offset (-2,-1) lands at (cx+1, cy-2).
void Painter::rotated(float cx, float cy, float w, float h, float angle, uint32_t colour) {
    const float c = std::cos(angle), s = std::sin(angle);
    const float offsets[4][2] = {
        {-w / 2, -h / 2}, {w / 2, -h / 2}, {-w / 2, h / 2}, {w / 2, h / 2}};
    const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    Vertex corners[4];
    for (int i = 0; i < 4; ++i) {
        const float dx = offsets[i][0], dy = offsets[i][1];
        corners[i] = vertex(cx + dx * c - dy * s, cy + dx * s + dy * c, colour, uv[i][0], uv[i][1]);
    }
    quad(corners);
}

// The triangle count is indices.size()/3, so one or two leftover indices are dropped; the vertex
// count is passed as given.
void Painter::triangles(const std::vector<Vertex>& vertices, const std::vector<uint16_t>& indices) {
    const RendImpOps& ops = renderer_.ops();
    Vertex* v = ops.LockVertexBuffer(renderer_.imp(), triangle_vertices_);
    std::memcpy(v, vertices.data(), vertices.size() * sizeof(Vertex));
    ops.UnlockVertexBuffer(renderer_.imp(), triangle_vertices_);
    uint16_t* i = ops.LockIndexBuffer(renderer_.imp(), triangle_indices_);
    std::memcpy(i, indices.data(), indices.size() * sizeof(uint16_t));
    ops.UnlockIndexBuffer(renderer_.imp(), triangle_indices_);
    ops.DrawIndexed(renderer_.imp(), triangle_vertices_, static_cast<int32_t>(vertices.size()),
                    triangle_indices_, static_cast<int32_t>(indices.size() / 3));
}

// Goes through DrawLine rather than the batcher buffers, with both texture coordinates zero.
void Painter::line(float x0, float y0, float x1, float y1, uint32_t colour) {
    const Vertex from = vertex(x0, y0, colour), to = vertex(x1, y1, colour);
    renderer_.ops().DrawLine(renderer_.imp(), &from, &to);
}

}  // namespace mirvo::test
