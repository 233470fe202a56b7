// The RendImp object of the software renderer and the library's one export. Each
// operation hands over to the Renderer; nothing thrown inside leaves the library.
#include <algorithm>
#include <new>

#include "common/guarded.h"
#include "mirvo/mirvo.h"
#include "renderer.h"

namespace {

using mirvo::soft::Renderer;

// The RendImp sits first so that the pointer handed to the core, which is the address of base, can
// be cast back to the whole object. The texture field lets DrawShadedBitmap put back whatever
// stage-0 texture the core last set.
struct SoftRendImp {
    RendImp base;
    Renderer* renderer;
    void* texture = nullptr;  // the last texture given to stage 0
};

// Assumes every RendImp passed in is the base of a SoftRendImp, as the one built in Instance is;
// the cast back then reaches its Renderer.
Renderer& self_of(RendImp* self) {
    return *reinterpret_cast<SoftRendImp*>(self)->renderer;
}

using mirvo::backend::guarded;
using mirvo::backend::guarded_void;

bool8 IsSupported(RendImp*) {
    return 1;
}

// The batcher stays on the main thread: uploads from other threads are queued by the core.
bool8 CanUploadFromAnyThread(RendImp*) {
    return 0;
}

const char* GetDescription(RendImp* self) {
    // The static string keeps the returned pointer valid after the call; each call overwrites it,
    // so an earlier pointer sees the newer text. If description() throws, the fixed literal is
    // returned instead.
    static std::string text;
    return guarded<const char*>("Mirvo software renderer", [&] {
        text = self_of(self).description();
        return text.c_str();
    });
}

// Unguarded: resolution_supported is called directly, unlike the device calls below that are
// wrapped.
bool8 IsResolutionSupported(RendImp* self, int32_t width, int32_t height) {
    return self_of(self).resolution_supported(width, height) ? 1 : 0;
}

int32_t GetPixelOrder(RendImp*) {
    return 1;
}  // B, G, R, A
int32_t GetVertexColorOrder(RendImp*) {
    return 1;
}  // B, G, R, A

// Any exception from init comes back to the core as 0, the same as a refused start.
bool8 Init(RendImp* self, MirvoInterface* core, CoreContext* context, ParameterBlock* parameters) {
    return guarded<bool8>(0, [&] { return self_of(self).init(core, context, parameters) ? 1 : 0; });
}

// bool8 becomes bool by comparing with zero, so any nonzero windowed value means windowed.
bool8 Reset(RendImp* self, int32_t width, int32_t height, bool8 windowed) {
    return guarded<bool8>(
        0, [&] { return self_of(self).reset(width, height, windowed != 0) ? 1 : 0; });
}

void Shutdown(RendImp* self) {
    guarded_void([&] { self_of(self).shutdown(); });
}

// Activation changes nothing in this renderer.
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

// No shaders exist: a shader record keeps its renderer part empty, and a shaded
// bitmap draws as a plain one (the same quad, the current modes), so a game that
// uses shaders still shows its pictures.
void LoadShader(RendImp*, Shader*) {}
void SetShader(RendImp*, Shader*) {}
void SetShaderParameter(RendImp*, uint32_t, uint32_t, uint32_t) {}
// Builds a throwaway quad: four corners, and indices {0,1,2,1,2,3} forming triangles (0,1,2) and
// (1,2,3), which share the edge from corner 1 to corner 2. Corners in the order top-left,
// top-right, bottom-left, bottom-right therefore cover the rectangle. Null bitmap or corners draw
// nothing.
void DrawShadedBitmap(RendImp* self, Bitmap* bitmap, const Vertex* corners) {
    if (bitmap == nullptr || corners == nullptr) return;
    guarded_void([&] {
        Renderer& renderer = self_of(self);
        void* vertices = renderer.create_vertex_buffer(4);
        void* indices = renderer.create_index_buffer(6);
        Vertex* v = renderer.lock_vertex_buffer(vertices);
        uint16_t* i = renderer.lock_index_buffer(indices);
        if (v != nullptr && i != nullptr) {
            std::copy(corners, corners + 4, v);
            const uint16_t quad[6] = {0, 1, 2, 1, 2, 3};
            std::copy(quad, quad + 6, i);
            // The bitmap's own renderer data is bound only for this draw; the current blend, draw
            // and address modes still apply.
            renderer.set_texture(0, bitmap->hw.renderer_data);
            renderer.draw_indexed(vertices, 4, indices, 2);
            // Restores the stage-0 handle recorded by SetTexture, so the caller's texture binding
            // is the same after the call as before it.
            renderer.set_texture(0, reinterpret_cast<SoftRendImp*>(self)->texture);
        }
        // Both buffers are released whether or not the locks succeeded.
        renderer.release_vertex_buffer(vertices);
        renderer.release_index_buffer(indices);
    });
}

// Unguarded because begin_scene is an empty inline; the scene number is ignored.
void BeginScene(RendImp* self, int32_t) {
    self_of(self).begin_scene();
}

void EndScene(RendImp* self) {
    guarded_void([&] { self_of(self).end_scene(); });
}

// Only the first two values reach clear; the third is dropped.
void Clear(RendImp* self, uint32_t value1, uint32_t value2, uint32_t) {
    guarded_void([&] { self_of(self).clear(value1, value2); });
}

// The renderer mode is ignored; there is one pipeline.
void SetRendererMode(RendImp*, int32_t) {}

void SetTransform(RendImp* self, const Matrix* transform) {
    self_of(self).set_transform(transform);
}

// The renderer's bool maps to 1 or 0; this call is not guarded.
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

// The text pointer travels to the core as an integer and stays valid only until the next command.
// An exception yields 0.
intptr_t ExtensionCommand(RendImp* self, const char* name, const char* argument) {
    return guarded<intptr_t>(
        0, [&] { return reinterpret_cast<intptr_t>(self_of(self).command(name, argument)); });
}

// The middle float is discarded; only the outer two bound depth.
void SetDepthRange(RendImp* self, float min_depth, float, float max_depth) {
    self_of(self).set_depth_range(min_depth, max_depth);
}

// State 10 switches depth testing, 11 smoothing and 12 the address mode. Address values outside 0
// to 2 become 0 in the Renderer.
void SetRenderState10(RendImp* self, bool8 value) {
    self_of(self).set_depth_test(value != 0);
}
void SetRenderState11(RendImp* self, bool8 value) {
    self_of(self).set_smooth(value != 0);
}
void SetRenderState12(RendImp* self, int32_t value) {
    self_of(self).set_address(value);
}

void SetTexture(RendImp* self, int32_t stage, void* renderer_data) {
    // Only stage 0 is remembered, because DrawShadedBitmap rebinds only that stage. Every stage is
    // still forwarded.
    if (stage == 0) reinterpret_cast<SoftRendImp*>(self)->texture = renderer_data;
    self_of(self).set_texture(stage, renderer_data);
}

void DrawIndexed(RendImp* self, void* vertex_buffer, int32_t vertex_count, void* index_buffer,
                 int32_t triangle_count) {
    guarded_void([&] {
        self_of(self).draw_indexed(vertex_buffer, vertex_count, index_buffer, triangle_count);
    });
}

// An exception here returns a null buffer, the same signal as a failed allocation.
void* CreateVertexBuffer(RendImp* self, int32_t count) {
    return guarded<void*>(nullptr, [&] { return self_of(self).create_vertex_buffer(count); });
}

void ReleaseVertexBuffer(RendImp* self, void* buffer) {
    guarded_void([&] { self_of(self).release_vertex_buffer(buffer); });
}

Vertex* LockVertexBuffer(RendImp* self, void* buffer) {
    return guarded<Vertex*>(nullptr, [&] { return self_of(self).lock_vertex_buffer(buffer); });
}

// Unlocking does nothing; writes through the pointer from LockVertexBuffer need no commit call.
void UnlockVertexBuffer(RendImp*, void*) {}

void* CreateIndexBuffer(RendImp* self, int32_t count) {
    return guarded<void*>(nullptr, [&] { return self_of(self).create_index_buffer(count); });
}

void ReleaseIndexBuffer(RendImp* self, void* buffer) {
    guarded_void([&] { self_of(self).release_index_buffer(buffer); });
}

uint16_t* LockIndexBuffer(RendImp* self, void* buffer) {
    return guarded<uint16_t*>(nullptr, [&] { return self_of(self).lock_index_buffer(buffer); });
}

// As with vertex buffers, unlocking an index buffer does nothing.
void UnlockIndexBuffer(RendImp*, void*) {}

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
    Renderer renderer;
    // The object's base points at kOps and its renderer at the sibling member. Because renderer is
    // declared first, it is constructed before object and destroyed after it.
    SoftRendImp object{{&kOps}, &renderer};
};

}  // namespace

MV_EXPORT RendImp* MIRVO_RendImp_GetInterface(void) {
    try {
        // A function-local static is initialised once, and thread-safely, on the first call. If
        // the Renderer constructor throws, the static counts as uninitialised and the next call
        // tries again; this call returns null.
        static Instance instance;
        return &instance.object.base;
    } catch (...) {
        // Null tells the loader that no renderer is available, rather than letting an exception
        // cross the library boundary.
        return nullptr;
    }
}
