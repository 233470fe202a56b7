// The RendImp object of the OpenGL renderer and the library's one export. Each
// operation hands over to the Renderer; nothing thrown inside leaves the library.
#include <new>
#include <string>

#include "common/guarded.h"
#include "mirvo/mirvo.h"
#include "renderer.h"

namespace {

using mirvo::gl::Renderer;

// base comes first, so the RendImp address handed to the core is also the address of the whole
// GlRendImp, which self_of casts back to.
struct GlRendImp {
    RendImp base;
    Renderer* renderer;
};

// Every exported operation reaches the Renderer through this cast. It only works for RendImp
// pointers from MIRVO_RendImp_GetInterface, because those point at the base member of a GlRendImp.
Renderer& self_of(RendImp* self) {
    return *reinterpret_cast<GlRendImp*>(self)->renderer;
}

using mirvo::backend::guarded;
using mirvo::backend::guarded_void;

// Nothing is checked here; whether OpenGL can actually run is only known once Init builds the
// context.
bool8 IsSupported(RendImp*) {
    return 1;
}

// One context, current on the main thread: uploads from other threads are queued
// by the core.
bool8 CanUploadFromAnyThread(RendImp*) {
    return 0;
}

// The text is static so the returned pointer outlives the call. Each call overwrites it, so a
// pointer from an earlier call then reads the newest description. If description() throws, the
// fixed literal is returned instead.
const char* GetDescription(RendImp* self) {
    static std::string text;
    return guarded<const char*>("Mirvo OpenGL renderer", [&] {
        text = self_of(self).description();
        return text.c_str();
    });
}

bool8 IsResolutionSupported(RendImp* self, int32_t width, int32_t height) {
    return self_of(self).resolution_supported(width, height) ? 1 : 0;
}

// B, G, R, A for textures and vertex colours: the driver's own order.
int32_t GetPixelOrder(RendImp*) {
    return 1;
}
int32_t GetVertexColorOrder(RendImp*) {
    return 1;
}

// A true from init becomes 1; false or an exception becomes 0, so the core sees a throw as a
// failed Init.
bool8 Init(RendImp* self, MirvoInterface* core, CoreContext* context, ParameterBlock* parameters) {
    return guarded<bool8>(0, [&] { return self_of(self).init(core, context, parameters) ? 1 : 0; });
}

// Any nonzero windowed flag counts as windowed; the result follows the same 1/0 rule as Init.
bool8 Reset(RendImp* self, int32_t width, int32_t height, bool8 windowed) {
    return guarded<bool8>(
        0, [&] { return self_of(self).reset(width, height, windowed != 0) ? 1 : 0; });
}

void Shutdown(RendImp* self) {
    guarded_void([&] { self_of(self).shutdown(); });
}

// The renderer keeps no activation state, so the call is accepted and ignored.
void SetActive(RendImp*, bool8) {}

bool8 SetRenderTarget(RendImp* self, Bitmap* target) {
    return guarded<bool8>(0, [&] { return self_of(self).set_render_target(target) ? 1 : 0; });
}

void RefreshRenderTarget(RendImp* self, Bitmap* target) {
    guarded_void([&] { self_of(self).refresh_render_target(target); });
}

void CreateRenderTarget(RendImp* self, Bitmap* target) {
    guarded_void([&] { self_of(self).create_render_target(target); });
}

bool8 UploadBitmap(RendImp* self, Bitmap* bitmap) {
    return guarded<bool8>(0, [&] { return self_of(self).upload(bitmap) ? 1 : 0; });
}

void FreeBitmapData(RendImp* self, BitmapHardwareData* hw) {
    guarded_void([&] { self_of(self).free_texture(hw); });
}

void LoadShader(RendImp* self, Shader* shader) {
    guarded_void([&] { self_of(self).load_shader(shader); });
}

void SetShader(RendImp* self, Shader* shader) {
    guarded_void([&] { self_of(self).set_shader(shader); });
}

// The three values reach the renderer as index, component and bits, in that order.
void SetShaderParameter(RendImp* self, uint32_t value1, uint32_t value2, uint32_t value3) {
    self_of(self).set_shader_parameter(value1, value2, value3);
}

void DrawShadedBitmap(RendImp* self, Bitmap* bitmap, const Vertex* corners) {
    guarded_void([&] { self_of(self).draw_shaded(bitmap, corners); });
}

// Nothing happens at the start of a scene: drawing goes straight into the open batch, and the
// frame is finished by EndScene.
void BeginScene(RendImp*, int32_t) {}

void EndScene(RendImp* self) {
    guarded_void([&] { self_of(self).end_scene(); });
}

// The first value is passed as the colour and the second as the transparency; the third is
// dropped.
void Clear(RendImp* self, uint32_t value1, uint32_t value2, uint32_t) {
    self_of(self).clear(value1, value2);
}

// The mode is ignored; drawing is steered by the blend and draw modes instead.
void SetRendererMode(RendImp*, int32_t) {}

void SetTransform(RendImp* self, const Matrix* transform) {
    self_of(self).set_transform(transform);
}

bool8 SetViewport(RendImp* self, int32_t x, int32_t y, int32_t width, int32_t height) {
    return self_of(self).set_viewport(x, y, width, height) ? 1 : 0;
}

void ResetViewport(RendImp* self) {
    self_of(self).reset_viewport();
}
void SetBlendMode(RendImp* self, int32_t mode) {
    self_of(self).set_blend_mode(mode);
}
void SetDrawMode(RendImp* self, int32_t mode) {
    self_of(self).set_draw_mode(mode);
}

void DrawLine(RendImp* self, const Vertex* from, const Vertex* to) {
    guarded_void([&] { self_of(self).draw_line(from, to); });
}

void SetCoreInterface(RendImp* self, MirvoInterface* core) {
    self_of(self).set_core(core);
}

// The result text's address is returned as an integer for the core to read as a string. If the
// command throws, 0 is returned, which reads as a null pointer.
intptr_t ExtensionCommand(RendImp* self, const char* name, const char* argument) {
    return guarded<intptr_t>(
        0, [&] { return reinterpret_cast<intptr_t>(self_of(self).command(name, argument)); });
}

// Only the outer two values are used; the middle one is discarded.
void SetDepthRange(RendImp* self, float min_depth, float, float max_depth) {
    self_of(self).set_depth_range(min_depth, max_depth);
}

// The numbered render states map as follows: 10 is the depth test, 11 is smooth and 12 is the
// addressing mode.
void SetRenderState10(RendImp* self, bool8 value) {
    self_of(self).set_depth_test(value != 0);
}
void SetRenderState11(RendImp* self, bool8 value) {
    self_of(self).set_smooth(value != 0);
}
void SetRenderState12(RendImp* self, int32_t value) {
    self_of(self).set_address(value);
}

// The handle is the renderer data of a bitmap; the renderer resolves it against the textures it
// made.
void SetTexture(RendImp* self, int32_t stage, void* renderer_data) {
    self_of(self).set_texture(stage, renderer_data);
}

void DrawIndexed(RendImp* self, void* vertex_buffer, int32_t vertex_count, void* index_buffer,
                 int32_t triangle_count) {
    guarded_void([&] {
        self_of(self).draw_indexed(vertex_buffer, vertex_count, index_buffer, triangle_count);
    });
}

// count is a number of vertices, since each element takes sizeof(Vertex) bytes. The core gets null
// if creation throws.
void* CreateVertexBuffer(RendImp* self, int32_t count) {
    return guarded<void*>(nullptr, [&] {
        return self_of(self).create_buffer(GL_ARRAY_BUFFER, count, sizeof(Vertex));
    });
}

void ReleaseVertexBuffer(RendImp* self, void* buffer) {
    guarded_void([&] { self_of(self).release_buffer(buffer); });
}

// The pointer is the buffer's own memory as Vertex records. The core fills it between this call
// and Unlock, and DrawIndexed later copies from it.
Vertex* LockVertexBuffer(RendImp* self, void* buffer) {
    return static_cast<Vertex*>(self_of(self).lock_buffer(buffer));
}

void UnlockVertexBuffer(RendImp* self, void* buffer) {
    self_of(self).unlock_buffer(buffer);
}

// Index elements are 16-bit, so one draw can address vertices 0 to 65535 only.
void* CreateIndexBuffer(RendImp* self, int32_t count) {
    return guarded<void*>(nullptr, [&] {
        return self_of(self).create_buffer(GL_ELEMENT_ARRAY_BUFFER, count, sizeof(uint16_t));
    });
}

void ReleaseIndexBuffer(RendImp* self, void* buffer) {
    guarded_void([&] { self_of(self).release_buffer(buffer); });
}

// The memory is handed out as uint16_t indices, matching the element size given at creation.
uint16_t* LockIndexBuffer(RendImp* self, void* buffer) {
    return static_cast<uint16_t*>(self_of(self).lock_buffer(buffer));
}

void UnlockIndexBuffer(RendImp* self, void* buffer) {
    self_of(self).unlock_buffer(buffer);
}

// Every position in table order; the reserved ones stay null.
const RendImpOps kOps = {
    .reserved_0 = nullptr,
    .IsSupported = IsSupported,
    .CanUploadFromAnyThread = CanUploadFromAnyThread,
    .GetDescription = GetDescription,
    .IsResolutionSupported = IsResolutionSupported,
    .GetPixelOrder = GetPixelOrder,
    .GetVertexColorOrder = GetVertexColorOrder,
    .reserved_7 = nullptr,
    .Init = Init,
    .Reset = Reset,
    .Shutdown = Shutdown,
    .SetActive = SetActive,
    .SetRenderTarget = SetRenderTarget,
    .RefreshRenderTarget = RefreshRenderTarget,
    .CreateRenderTarget = CreateRenderTarget,
    .UploadBitmap = UploadBitmap,
    .FreeBitmapData = FreeBitmapData,
    .LoadShader = LoadShader,
    .reserved_18 = nullptr,
    .SetShader = SetShader,
    .SetShaderParameter = SetShaderParameter,
    .DrawShadedBitmap = DrawShadedBitmap,
    .BeginScene = BeginScene,
    .EndScene = EndScene,
    .Clear = Clear,
    .SetRendererMode = SetRendererMode,
    .SetTransform = SetTransform,
    .SetViewport = SetViewport,
    .ResetViewport = ResetViewport,
    .SetBlendMode = SetBlendMode,
    .SetDrawMode = SetDrawMode,
    .DrawLine = DrawLine,
    .SetCoreInterface = SetCoreInterface,
    .ExtensionCommand = ExtensionCommand,
    .reserved_34 = nullptr,
    .reserved_35 = nullptr,
    .SetDepthRange = SetDepthRange,
    .reserved_37 = nullptr,
    .SetRenderState10 = SetRenderState10,
    .SetRenderState11 = SetRenderState11,
    .SetRenderState12 = SetRenderState12,
    .SetTexture = SetTexture,
    .DrawIndexed = DrawIndexed,
    .CreateVertexBuffer = CreateVertexBuffer,
    .ReleaseVertexBuffer = ReleaseVertexBuffer,
    .LockVertexBuffer = LockVertexBuffer,
    .UnlockVertexBuffer = UnlockVertexBuffer,
    .CreateIndexBuffer = CreateIndexBuffer,
    .ReleaseIndexBuffer = ReleaseIndexBuffer,
    .LockIndexBuffer = LockIndexBuffer,
    .UnlockIndexBuffer = UnlockIndexBuffer,
};

// Made on first use and kept until the library is unloaded.
struct Instance {
    // renderer is declared before object, so it is built first and destroyed last. The GlRendImp
    // holding its address never outlives it.
    Renderer renderer;
    // The inner braces set base's leading field to the operation table; the second value is the
    // Renderer that self_of returns.
    GlRendImp object{{&kOps}, &renderer};
};

}  // namespace

// The static is made on the first call, and C++ makes that initialisation happen once even across
// threads. If the Renderer constructor throws, null is returned, and a later call attempts
// construction again.
MV_EXPORT RendImp* MIRVO_RendImp_GetInterface(void) {
    try {
        static Instance instance;
        return &instance.object.base;
    } catch (...) {
        return nullptr;
    }
}
