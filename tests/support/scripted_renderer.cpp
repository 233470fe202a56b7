// The scripted renderer: a RendImp whose operations record themselves and answer
// from the test's script. It is also the harness's built-in renderer.
#include "scripted_renderer.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

namespace mirvo::test {

namespace {

// The one script and record shared by every operation below. scripted_renderer() hands it to
// tests, and reset() replaces it with a default.
ScriptedRenderer g_script;

struct Buffer {
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;
    int32_t id = 0;  // creation order, from 0
};
int32_t g_next_buffer_id = 0;
// Owns every buffer created, keyed by the address handed to the core. Only addresses found here
// are released and counted down.
std::map<void*, std::unique_ptr<Buffer>> g_buffers;

// Does nothing while recording is off. Otherwise snprintf cuts any line longer than 159
// characters.
template <typename... Args>
void record(const char* format, Args... args) {
    if (!g_script.recording) return;
    char line[160];
    std::snprintf(line, sizeof line, format, args...);
    g_script.calls.emplace_back(line);
}

// An empty queue answers true, so unscripted calls succeed. With init_answers {false}, the first
// Init fails and every later one succeeds.
bool next_answer(std::deque<bool>& answers) {
    if (answers.empty()) return true;
    bool answer = answers.front();
    answers.pop_front();
    return answer;
}

// Ids count up from 0 in creation order across vertex and index buffers alike, until reset() sets
// them back to 0.
Buffer* new_buffer() {
    auto buffer = std::make_unique<Buffer>();
    Buffer* address = buffer.get();
    address->id = g_next_buffer_id++;
    g_buffers[address] = std::move(buffer);
    ++g_script.live_buffers;
    return address;
}

void release(void* buffer) {
    // A pointer that is unknown or already released erases nothing, so live_buffers is left
    // unchanged.
    if (g_buffers.erase(buffer) > 0) --g_script.live_buffers;
}

bool8 is_supported(RendImp*) {
    return 1;
}
bool8 any_thread(RendImp*) {
    return g_script.upload_from_any_thread ? 1 : 0;
}
const char* description(RendImp*) {
    return g_script.description.c_str();
}
bool8 resolution_supported(RendImp*, int32_t width, int32_t height) {
    record("IsResolutionSupported(%d, %d)", width, height);
    return g_script.supports(width, height) ? 1 : 0;
}
int32_t pixel_order(RendImp*) {
    return 1;
}
int32_t vertex_color_order(RendImp*) {
    return g_script.vertex_color_order;
}
// devices is raised before on_init runs and before the answer is taken. A failed Init therefore
// still counts as a new device, and every later texture carries the new number.
bool8 init(RendImp*, MirvoInterface*, CoreContext*, ParameterBlock* parameters) {
    record("Init(%d, %d, %d)", parameters->width, parameters->height, parameters->windowed);
    ++g_script.devices;
    if (g_script.on_init) g_script.on_init();
    return next_answer(g_script.init_answers) ? 1 : 0;
}
bool8 reset(RendImp*, int32_t width, int32_t height, bool8 windowed) {
    record("Reset(%d, %d, %d)", width, height, windowed);
    return next_answer(g_script.reset_answers) ? 1 : 0;
}
void shutdown(RendImp*) {
    record("Shutdown()");
}
void set_active(RendImp*, bool8 active) {
    record("SetActive(%d)", active);
}
bool8 set_target(RendImp*, Bitmap* target) {
    // A null target is recorded as "screen".
    record("SetRenderTarget(%s)", target != nullptr ? target->name : "screen");
    return g_script.target_answer ? 1 : 0;
}
void refresh_target(RendImp*, Bitmap*) {}
// Starts at 1, so the first token is 0x10000 and no token is ever null.
uintptr_t g_next_texture = 1;

// A texture is a token never dereferenced: a distinct value per texture.
void* new_texture(Bitmap* bitmap) {
    // The third texture gets the token 0x30000. A nameless bitmap is listed under an empty name.
    void* token = reinterpret_cast<void*>(uintptr_t{0x10000} * g_next_texture++);
    g_script.live_textures[token] = bitmap->name != nullptr ? bitmap->name : "";
    // Entries stay in texture_device after a free, so free_data can still read the device of a
    // token it has just erased.
    g_script.texture_device[token] = g_script.devices;
    return token;
}
// Takes its size from width and height rather than pixel_width and pixel_height. It counts no
// upload and ignores max_texture_size.
void create_target(RendImp*, Bitmap* bitmap) {
    record("CreateRenderTarget(%s)", bitmap->name);
    bitmap->hw.renderer_data = new_texture(bitmap);
    bitmap->hw.texture_width = bitmap->width;
    bitmap->hw.texture_height = bitmap->height;
}
// on_upload runs before the size check, so it also runs for refused uploads. A refusal leaves
// renderer_data as it was and uploads uncounted. With a limit of 256, a 300x100 bitmap is refused.
bool8 upload(RendImp*, Bitmap* bitmap) {
    record("UploadBitmap(%s)", bitmap->name);
    if (g_script.on_upload) g_script.on_upload();
    const int32_t limit = g_script.max_texture_size;
    if (limit > 0 && (bitmap->pixel_width > limit || bitmap->pixel_height > limit)) return 0;
    ++g_script.uploads;
    bitmap->hw.renderer_data = new_texture(bitmap);
    bitmap->hw.u_right = bitmap->hw.v_bottom = 1.0f;
    bitmap->hw.texture_width = bitmap->pixel_width;
    bitmap->hw.texture_height = bitmap->pixel_height;
    return 1;
}
// A token created here counts as a free, and as a stale free too when it came from an earlier
// device. A second free of the same token, or any other pointer, counts only in bad_frees and
// records no line.
void free_data(RendImp*, BitmapHardwareData* hw) {
    if (g_script.live_textures.erase(hw->renderer_data) > 0) {
        ++g_script.frees;
        if (g_script.texture_device[hw->renderer_data] != g_script.devices) ++g_script.stale_frees;
        record("FreeBitmapData(%dx%d)", hw->texture_width, hw->texture_height);
    } else {
        ++g_script.bad_frees;
    }
}
void load_shader(RendImp*, Shader* shader) {
    record("LoadShader(%s)", shader->name);
}
void set_shader(RendImp*, Shader* shader) {
    record("SetShader(%s)", shader != nullptr ? shader->name : "none");
}
void shader_parameter(RendImp*, uint32_t a, uint32_t b, uint32_t c) {
    record("SetShaderParameter(%u, %u, %u)", a, b, c);
}
// Reads exactly four vertices from corners. The quad is kept whether or not recording is on.
void shaded(RendImp*, Bitmap* bitmap, const Vertex* corners) {
    record("DrawShadedBitmap(%s)", bitmap->name != nullptr ? bitmap->name : "");
    scripted_renderer().shaded_quads.push_back({corners[0], corners[1], corners[2], corners[3]});
}
void begin_scene(RendImp*, int32_t eye) {
    record("BeginScene(%d)", eye);
}
void end_scene(RendImp*) {
    record("EndScene()");
}
void clear(RendImp*, uint32_t a, uint32_t b, uint32_t c) {
    record("Clear(%u, %u, %u)", a, b, c);
}
void renderer_mode(RendImp*, int32_t mode) {
    record("SetRendererMode(%d)", mode);
}
void transform(RendImp*, const Matrix* matrix) {
    // Matrices are kept even while recording is off; only the line is skipped.
    g_script.transforms.push_back(*matrix);
    record("SetTransform()");
}
bool8 viewport(RendImp*, int32_t x, int32_t y, int32_t width, int32_t height) {
    record("SetViewport(%d, %d, %d, %d)", x, y, width, height);
    return 1;
}
void reset_viewport(RendImp*) {
    record("ResetViewport()");
}
void blend_mode(RendImp*, int32_t mode) {
    record("SetBlendMode(%d)", mode);
}
void draw_mode(RendImp*, int32_t mode) {
    record("SetDrawMode(%d)", mode);
}
void line(RendImp*, const Vertex* from, const Vertex* to) {
    // The pair of vertices is kept even while recording is off.
    g_script.lines.push_back({*from, *to});
    record("DrawLine(%g, %g, %g, %g)", static_cast<double>(from->x), static_cast<double>(from->y),
           static_cast<double>(to->x), static_cast<double>(to->y));
}
void core_interface(RendImp*, MirvoInterface*) {}
// Always appended to extension_calls, whatever recording says. The const char* answer goes back to
// the core as an integer, 0 when there is no answer function or when it answers null.
intptr_t command(RendImp*, const char* name, const char* argument) {
    g_script.extension_calls.push_back(std::string(name != nullptr ? name : "null") + "(" +
                                       (argument != nullptr ? argument : "null") + ")");
    if (!g_script.extension_answer) return 0;
    return reinterpret_cast<intptr_t>(g_script.extension_answer(name, argument));
}
void depth_range(RendImp*, float low, float middle, float high) {
    record("SetDepthRange(%g, %g, %g)", static_cast<double>(low), static_cast<double>(middle),
           static_cast<double>(high));
}
void state_10(RendImp*, bool8 value) {
    record("SetRenderState10(%d)", value);
}
void state_11(RendImp*, bool8 value) {
    record("SetRenderState11(%d)", value);
}
void state_12(RendImp*, int32_t value) {
    record("SetRenderState12(%d)", value);
}
// The count is kept even while recording is off. contains is checked before operator[], so looking
// up a name never adds an entry to texture_names.
void texture(RendImp*, int32_t stage, void* data) {
    ++g_script.counts.textures;
    if (!g_script.recording) return;
    record("SetTexture(%d, %s)", stage,
           data == nullptr ? "null"
                           : (g_script.texture_names.contains(data) ? g_script.texture_names[data].c_str()
                                                                    : "texture"));
}
// The counts are always kept. Both pointers are taken to be Buffers made by create_vertices and
// create_indices. Copies are capped by what each buffer holds: with 4 vertices stored, a
// vertex_count of 6 copies 4, and a triangle_count of 2 copies 6 indices.
void draw(RendImp*, void* vertex_buffer, int32_t vertex_count, void* index_buffer,
          int32_t triangle_count) {
    ++g_script.counts.draws;
    g_script.counts.triangles += triangle_count;
    if (!g_script.recording) return;
    auto* vertices = static_cast<Buffer*>(vertex_buffer);
    auto* indices = static_cast<Buffer*>(index_buffer);
    ScriptedRenderer::Draw drawn;
    drawn.vertex_buffer = vertices->id;
    drawn.vertices.assign(vertices->vertices.begin(),
                          vertices->vertices.begin() +
                              std::min<size_t>(static_cast<size_t>(vertex_count), vertices->vertices.size()));
    drawn.indices.assign(indices->indices.begin(),
                         indices->indices.begin() +
                             std::min<size_t>(3 * static_cast<size_t>(triangle_count), indices->indices.size()));
    g_script.draws.push_back(std::move(drawn));
    record("DrawIndexed(%d, %d, %d)", vertices->id, vertex_count, triangle_count);
}
void* create_vertices(RendImp*, int32_t count) {
    record("CreateVertexBuffer(%d)", count);
    Buffer* buffer = new_buffer();
    // A count of 0 or less still gets one element, so a lock returns a pointer into a real vector.
    buffer->vertices.resize(static_cast<size_t>(std::max(count, 1)));
    return buffer;
}
void release_vertices(RendImp*, void* buffer) {
    record("ReleaseVertexBuffer()");
    release(buffer);
}
Vertex* lock_vertices(RendImp*, void* buffer) {
    record("LockVertexBuffer(%d)", static_cast<Buffer*>(buffer)->id);
    return static_cast<Buffer*>(buffer)->vertices.data();
}
void unlock_vertices(RendImp*, void* buffer) {
    record("UnlockVertexBuffer(%d)", static_cast<Buffer*>(buffer)->id);
}
void* create_indices(RendImp*, int32_t count) {
    record("CreateIndexBuffer(%d)", count);
    Buffer* buffer = new_buffer();
    // Sized as in create_vertices, with at least one entry.
    buffer->indices.resize(static_cast<size_t>(std::max(count, 1)));
    return buffer;
}
void release_indices(RendImp*, void* buffer) {
    record("ReleaseIndexBuffer()");
    release(buffer);
}
uint16_t* lock_indices(RendImp*, void* buffer) {
    record("LockIndexBuffer()");
    return static_cast<Buffer*>(buffer)->indices.data();
}
void unlock_indices(RendImp*, void* buffer) {
    record("UnlockIndexBuffer()");
    const auto& indices = static_cast<Buffer*>(buffer)->indices;
    // Only a buffer of exactly 384 entries is copied, and at every such unlock, so the last one
    // wins.
    if (indices.size() == 384) g_script.quad_indices = indices;
}

// C++ designated initialisers must follow the declaration order of RendImpOps, and each reserved
// position stays null.
const RendImpOps kOps = {
    .reserved_0 = nullptr,
    .IsSupported = is_supported,
    .CanUploadFromAnyThread = any_thread,
    .GetDescription = description,
    .IsResolutionSupported = resolution_supported,
    .GetPixelOrder = pixel_order,
    .GetVertexColorOrder = vertex_color_order,
    .reserved_7 = nullptr,
    .Init = init,
    .Reset = reset,
    .Shutdown = shutdown,
    .SetActive = set_active,
    .SetRenderTarget = set_target,
    .RefreshRenderTarget = refresh_target,
    .CreateRenderTarget = create_target,
    .UploadBitmap = upload,
    .FreeBitmapData = free_data,
    .LoadShader = load_shader,
    .reserved_18 = nullptr,
    .SetShader = set_shader,
    .SetShaderParameter = shader_parameter,
    .DrawShadedBitmap = shaded,
    .BeginScene = begin_scene,
    .EndScene = end_scene,
    .Clear = clear,
    .SetRendererMode = renderer_mode,
    .SetTransform = transform,
    .SetViewport = viewport,
    .ResetViewport = reset_viewport,
    .SetBlendMode = blend_mode,
    .SetDrawMode = draw_mode,
    .DrawLine = line,
    .SetCoreInterface = core_interface,
    .ExtensionCommand = command,
    .reserved_34 = nullptr,
    .reserved_35 = nullptr,
    .SetDepthRange = depth_range,
    .reserved_37 = nullptr,
    .SetRenderState10 = state_10,
    .SetRenderState11 = state_11,
    .SetRenderState12 = state_12,
    .SetTexture = texture,
    .DrawIndexed = draw,
    .CreateVertexBuffer = create_vertices,
    .ReleaseVertexBuffer = release_vertices,
    .LockVertexBuffer = lock_vertices,
    .UnlockVertexBuffer = unlock_vertices,
    .CreateIndexBuffer = create_indices,
    .ReleaseIndexBuffer = release_indices,
    .LockIndexBuffer = lock_indices,
    .UnlockIndexBuffer = unlock_indices,
};
RendImp g_renderer = {&kOps};

// The address stored under MV_RENDIMP_EXPORT in every fake library registered here.
RendImp* get_interface() {
    return &g_renderer;
}

// An input and a sound back end that record their per-frame hooks into the same
// list, so a test sees the frame's order across all three.
bool8 input_supported(InputImp*) {
    return 1;
}
void input_init(InputImp*, CoreContext*) {}
void input_release(InputImp*) {}
void input_active(InputImp*, bool8) {}
// The frame hooks write into the same calls list as the renderer, so the begin and end lines
// interleave with its calls in the order they happened.
void input_begin(InputImp*) {
    record("InputFrameBegin()");
}
void input_end(InputImp*) {
    record("InputFrameEnd()");
}
// Answers 0 to every extension command.
intptr_t input_command(InputImp*, const char*, const char*) {
    return 0;
}
const InputImpOps kInputOps = {
    .reserved_0 = nullptr,
    .IsSupported = input_supported,
    .reserved_2 = nullptr,
    .InputInit = input_init,
    .InputRelease = input_release,
    .InputSetActive = input_active,
    .InputFrameBegin = input_begin,
    .InputFrameEnd = input_end,
    .reserved_8 = nullptr,
    .InputExtensionCommand = input_command,
};
InputImp g_input = {&kInputOps};
InputImp* get_input() {
    return &g_input;
}
// The same without the per-frame hooks, positions a back end may leave empty.
InputImpOps without_frame_hooks(InputImpOps ops) {
    // The table is taken by value, so kInputOps keeps its hooks.
    ops.InputFrameBegin = nullptr;
    ops.InputFrameEnd = nullptr;
    return ops;
}
// Built at start-up from kInputOps, which is defined earlier in this file and
// constant-initialised, so the copy sees the full table.
const InputImpOps kHooklessInputOps = without_frame_hooks(kInputOps);
InputImp g_hookless_input = {&kHooklessInputOps};
InputImp* get_hookless_input() {
    return &g_hookless_input;
}

bool8 sound_init(SoundImp*, CoreContext*, const ParameterBlock*) {
    return 1;
}
void sound_shutdown(SoundImp*) {}
void sound_begin(SoundImp*) {
    record("SoundFrameBegin()");
}
void sound_end(SoundImp*) {
    record("SoundFrameEnd()");
}
SoundImpOps sound_ops() {
    // Value-initialised, so every position not set below stays null.
    SoundImpOps ops{};
    ops.SoundInit = sound_init;
    ops.SoundShutdown = sound_shutdown;
    ops.SoundFrameBegin = sound_begin;
    ops.SoundFrameEnd = sound_end;
    return ops;
}
const SoundImpOps kSoundOps = sound_ops();
SoundImp g_sound = {&kSoundOps};
SoundImp* get_sound() {
    return &g_sound;
}
SoundImpOps hookless_sound_ops() {
    // Starts from the full sound table and clears only the two frame hooks.
    SoundImpOps ops = sound_ops();
    ops.SoundFrameBegin = nullptr;
    ops.SoundFrameEnd = nullptr;
    return ops;
}
const SoundImpOps kHooklessSoundOps = hookless_sound_ops();
SoundImp g_hookless_sound = {&kHooklessSoundOps};
SoundImp* get_hookless_sound() {
    return &g_hookless_sound;
}

}  // namespace

// Adds two fake libraries under the harness folder's res/core, each exporting one getter. The
// choice of getter decides whether the frame-hook positions are filled or null.
void ScriptedRenderer::install_frame_hooks(CoreHarness& harness, bool empty_hooks) {
    host::ScriptedHost::FakeLibrary input;
    input.symbols[MV_INPUTIMP_EXPORT] =
        empty_hooks ? reinterpret_cast<void*>(&get_hookless_input) : reinterpret_cast<void*>(&get_input);
    harness.host.add_library((harness.folder / "res" / "core" / "in_test.so").string(), input);
    host::ScriptedHost::FakeLibrary sound;
    sound.symbols[MV_SOUNDIMP_EXPORT] =
        empty_hooks ? reinterpret_cast<void*>(&get_hookless_sound) : reinterpret_cast<void*>(&get_sound);
    harness.host.add_library((harness.folder / "res" / "core" / "so_test.so").string(), sound);
}

// Destroys every buffer and restarts buffer ids at 0 and texture tokens at 0x10000. Replacing
// g_script also drops callbacks and queues and restores the default description and a
// vertex_color_order of 1.
void ScriptedRenderer::reset() {
    g_buffers.clear();
    g_next_buffer_id = 0;
    g_next_texture = 1;
    g_script = ScriptedRenderer{};
}

void ScriptedRenderer::register_library(CoreHarness& harness, const std::string& file) {
    host::ScriptedHost::FakeLibrary library;
    library.symbols[MV_RENDIMP_EXPORT] = reinterpret_cast<void*>(&get_interface);
    harness.host.add_library(file, library);
}

// reset() comes first so that the two overrides below survive. The boot configuration names
// "ri_test.dll", while the library itself is registered at res/core/ri_test.so.
void ScriptedRenderer::install(CoreHarness& harness) {
    reset();
    g_script.description = "Scripted renderer";
    g_script.vertex_color_order = 0;
    harness.boot.renderer_library = "ri_test.dll";
    host::ScriptedHost::FakeLibrary library;
    library.symbols[MV_RENDIMP_EXPORT] = reinterpret_cast<void*>(&get_interface);
    harness.host.add_library((harness.folder / "res" / "core" / "ri_test.so").string(), library);
}

std::vector<std::string> ScriptedRenderer::calls_starting(const std::string& prefix) const {
    std::vector<std::string> found;
    // rfind(prefix, 0) == 0 tests for a prefix, so an empty prefix returns every call.
    for (const std::string& call : calls)
        if (call.rfind(prefix, 0) == 0) found.push_back(call);
    return found;
}

ScriptedRenderer& scripted_renderer() {
    return g_script;
}

// The keys are pasted into the attributes as raw text, so they must already be well-formed XML
// attribute text. The same variant attributes, led by renderer_implementation, go into all three
// variant nodes.
std::string scripted_game_xml(const std::string& application_keys, const std::string& variant_keys,
                              const std::string& developer_keys) {
    std::string variant = "renderer_implementation=\"ri_test\" " + variant_keys;
    return "<?xml version=\"1.0\"?>\n<prog>\n<array id=\"PARAMETERS\">\n"
           "  <node id=\"APPLICATION\" " +
           application_keys +
           "/>\n"
           "  <node id=\"DEVELOPER\" developer_mode=\"1\" logging=\"1\" console=\"1\" " +
           developer_keys +
           "/>\n</array>\n<array id=\"VARIANTS\">\n"
           "  <node id=\"LINUX/LARGE\" " +
           variant +
           "/>\n"
           "  <node id=\"ANDROID\" " +
           variant +
           "/>\n"
           "  <node id=\"IOS/SMALL\" " +
           variant + "/>\n</array>\n</prog>\n";
}

}  // namespace mirvo::test
