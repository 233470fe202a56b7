/* rec_renderer: a renderer back end that draws nothing and records every call with
   its arguments. It is also the starting point for a new renderer: copy it, keep
   the table of operations at the bottom and give each operation real work.

   Tests read the record with rec_renderer_log() (one call a line, for example
   "SetBlendMode(1)") and choose answers with rec_renderer_answer("IsSupported", 0);
   "GetInterface" 0 makes the export return null. */
#include "mirvo/mirvo.h"
#include "recorder.h"

/* Textures and buffers are plain allocations; their names ("tex1", "vb2") stand
   for them in the record. */
typedef struct Texture {
    /* Holds "tex" plus the id; snprintf truncates any longer name to 15 characters. */
    char name[16];
    int32_t width;
    int32_t height;
} Texture;

typedef struct Buffer {
    char name[16];
    int32_t count;
    void* items;
} Buffer;

/* One counter serves textures and buffers, so every name in a record is distinct: a texture made
   first is "tex1" and a vertex buffer made next is "vb2". */
static int g_next_id;
/* Every handled extension command returns a pointer into this one buffer, so each answer is
   overwritten by the next. */
static char g_command_result[256];

/* Expects a handle that make_texture created; null reads as "null" in the record. */
static const char* texture_name(const void* texture) {
    return texture != NULL ? ((const Texture*)texture)->name : "null";
}

static const char* buffer_name(const void* buffer) {
    return buffer != NULL ? ((const Buffer*)buffer)->name : "null";
}

/* A null bitmap reads as "screen", which the record uses when a call passes no target. */
static const char* bitmap_name(const Bitmap* bitmap) {
    if (bitmap == NULL) return "screen";
    return bitmap->name != NULL ? bitmap->name : "unnamed";
}

static void record_vertex(const Vertex* v) {
    /* The colour is written as eight hex digits, so the record shows all four of its bytes. */
    record("  (%g, %g, %g) %08X (%g, %g)", v->x, v->y, v->z, (unsigned)v->colour, v->u, v->v);
}

static Texture* make_texture(int32_t width, int32_t height) {
    /* Returns null when allocation fails. */
    Texture* texture = (Texture*)calloc(1, sizeof(Texture));
    if (texture == NULL) return NULL;
    snprintf(texture->name, sizeof texture->name, "tex%d", ++g_next_id);
    texture->width = width;
    texture->height = height;
    return texture;
}

/* The texture covers the whole image, so the coordinates run from 0 to 1. If make_texture failed,
   renderer_data is left null and the record shows "null". */
static void give_texture(Bitmap* bitmap, int32_t width, int32_t height) {
    Texture* texture = make_texture(width, height);
    bitmap->hw.u_left = 0.0f;
    bitmap->hw.v_top = 0.0f;
    bitmap->hw.u_right = 1.0f;
    bitmap->hw.v_bottom = 1.0f;
    bitmap->hw.texture_width = width;
    bitmap->hw.texture_height = height;
    bitmap->hw.renderer_data = texture;
}

static void* make_buffer(const char* kind, int32_t count, size_t item_size) {
    Buffer* buffer = (Buffer*)calloc(1, sizeof(Buffer));
    if (buffer == NULL) return NULL;
    /* A count of zero or less still allocates one item, so calloc never gets a zero size. count
       keeps the value given, so DrawIndexed records no vertices for such a buffer. */
    buffer->items = calloc(count > 0 ? (size_t)count : 1, item_size);
    if (buffer->items == NULL) {
        free(buffer);
        return NULL;
    }
    snprintf(buffer->name, sizeof buffer->name, "%s%d", kind, ++g_next_id);
    buffer->count = count;
    return buffer;
}

/* Takes a null handle and frees the item array before the Buffer that points to it. */
static void free_buffer(void* handle) {
    Buffer* buffer = (Buffer*)handle;
    if (buffer == NULL) return;
    free(buffer->items);
    free(buffer);
}

/* --- start-up and the device ------------------------------------------------- */

static bool8 rec_IsSupported(RendImp* self) {
    record("IsSupported()");
    /* Answers 1 unless a test chose another value for "IsSupported"; a 0 lets a test check how the
       core refuses this back end. */
    return (bool8)answer("IsSupported", 1);
}

static bool8 rec_CanUploadFromAnyThread(RendImp* self) {
    record("CanUploadFromAnyThread()");
    return (bool8)answer("CanUploadFromAnyThread", 0);
}

static const char* rec_GetDescription(RendImp* self) {
    record("GetDescription()");
    return "Recording renderer";
}

static bool8 rec_IsResolutionSupported(RendImp* self, int32_t width, int32_t height) {
    record("IsResolutionSupported(%d, %d)", width, height);
    return (bool8)answer("IsResolutionSupported", 1);
}

static int32_t rec_GetPixelOrder(RendImp* self) {
    record("GetPixelOrder()");
    return (int32_t)answer("GetPixelOrder", 1);
}

static int32_t rec_GetVertexColorOrder(RendImp* self) {
    record("GetVertexColorOrder()");
    return (int32_t)answer("GetVertexColorOrder", 1);
}

static bool8 rec_Init(RendImp* self, MirvoInterface* core, CoreContext* context,
                      ParameterBlock* parameters) {
    record("Init(%d, %d, %d)", parameters->width, parameters->height, parameters->windowed);
    return (bool8)answer("Init", 1);
}

static bool8 rec_Reset(RendImp* self, int32_t width, int32_t height, bool8 windowed) {
    record("Reset(%d, %d, %d)", width, height, windowed);
    return (bool8)answer("Reset", 1);
}

static void rec_Shutdown(RendImp* self) {
    record("Shutdown()");
}

static void rec_SetActive(RendImp* self, bool8 active) {
    record("SetActive(%d)", active);
}

static void rec_SetCoreInterface(RendImp* self, MirvoInterface* core) {
    record("SetCoreInterface(%p)", (void*)core);
}

static intptr_t rec_ExtensionCommand(RendImp* self, const char* name, const char* argument) {
    record("ExtensionCommand(%s, %s)", name ? name : "null", argument ? argument : "null");
    /* By default the command is not handled (0). Once a test chooses a non-zero answer, the reply
       is "rec:" plus the name, truncated to fit the 256-byte buffer. */
    if (!answer("ExtensionCommand", 0)) return 0;
    snprintf(g_command_result, sizeof g_command_result, "rec:%s", name ? name : "");
    return (intptr_t)g_command_result;
}

/* --- bitmaps and render targets ---------------------------------------------- */

static bool8 rec_SetRenderTarget(RendImp* self, Bitmap* target) {
    record("SetRenderTarget(%s)", bitmap_name(target));
    return (bool8)answer("SetRenderTarget", 1);
}

static void rec_RefreshRenderTarget(RendImp* self, Bitmap* target) {
    record("RefreshRenderTarget(%s)", bitmap_name(target));
}

/* A render target takes width and height, while UploadBitmap takes pixel_width and pixel_height.
   The record line comes after give_texture so it can name the new texture. */
static void rec_CreateRenderTarget(RendImp* self, Bitmap* target) {
    give_texture(target, target->width, target->height);
    record("CreateRenderTarget(%s %dx%d) %s", bitmap_name(target), target->width, target->height,
           texture_name(target->hw.renderer_data));
}

static bool8 rec_UploadBitmap(RendImp* self, Bitmap* bitmap) {
    /* On a chosen failure no texture is made and the bitmap's hardware data is left as it was. */
    if (!answer("UploadBitmap", 1)) {
        record("UploadBitmap(%s) failed", bitmap_name(bitmap));
        return 0;
    }
    give_texture(bitmap, bitmap->pixel_width, bitmap->pixel_height);
    record("UploadBitmap(%s %dx%d) %s", bitmap_name(bitmap), bitmap->pixel_width,
           bitmap->pixel_height, texture_name(bitmap->hw.renderer_data));
    return 1;
}

/* The pointer is nulled after freeing, so a second call records "null" and frees nothing. */
static void rec_FreeBitmapData(RendImp* self, BitmapHardwareData* hw) {
    record("FreeBitmapData(%s)", texture_name(hw->renderer_data));
    free(hw->renderer_data);
    hw->renderer_data = NULL;
}

/* --- shaders ------------------------------------------------------------------- */

static void rec_LoadShader(RendImp* self, Shader* shader) {
    record("LoadShader(%p)", (void*)shader);
}

static void rec_SetShader(RendImp* self, Shader* shader) {
    record("SetShader(%p)", (void*)shader);
}

static void rec_SetShaderParameter(RendImp* self, uint32_t value1, uint32_t value2,
                                   uint32_t value3) {
    record("SetShaderParameter(%u, %u, %u)", value1, value2, value3);
}

/* The four corners follow the call line, one line each. */
static void rec_DrawShadedBitmap(RendImp* self, Bitmap* bitmap, const Vertex* corners) {
    record("DrawShadedBitmap(%s)", bitmap_name(bitmap));
    for (int i = 0; i < 4; ++i) record_vertex(&corners[i]);
}

/* --- the frame and render states ---------------------------------------------- */

static void rec_BeginScene(RendImp* self, int32_t eye) {
    record("BeginScene(%d)", eye);
}

static void rec_EndScene(RendImp* self) {
    record("EndScene()");
}

static void rec_Clear(RendImp* self, uint32_t value1, uint32_t value2, uint32_t value3) {
    record("Clear(%u, %u, %u)", value1, value2, value3);
}

static void rec_SetRendererMode(RendImp* self, int32_t mode) {
    record("SetRendererMode(%d)", mode);
}

static void rec_SetTransform(RendImp* self, const Matrix* t) {
    const float* m = t->m;
    /* The sixteen entries are written in storage order, four to a group. */
    record("SetTransform(%g %g %g %g, %g %g %g %g, %g %g %g %g, %g %g %g %g)", m[0], m[1], m[2],
           m[3], m[4], m[5], m[6], m[7], m[8], m[9], m[10], m[11], m[12], m[13], m[14], m[15]);
}

static bool8 rec_SetViewport(RendImp* self, int32_t x, int32_t y, int32_t width, int32_t height) {
    record("SetViewport(%d, %d, %d, %d)", x, y, width, height);
    return (bool8)answer("SetViewport", 1);
}

static void rec_ResetViewport(RendImp* self) {
    record("ResetViewport()");
}

static void rec_SetBlendMode(RendImp* self, int32_t mode) {
    record("SetBlendMode(%d)", mode);
}

static void rec_SetDrawMode(RendImp* self, int32_t mode) {
    record("SetDrawMode(%d)", mode);
}

static void rec_SetDepthRange(RendImp* self, float min_depth, float mid_depth, float max_depth) {
    record("SetDepthRange(%g, %g, %g)", min_depth, mid_depth, max_depth);
}

static void rec_SetRenderState10(RendImp* self, bool8 value) {
    record("SetRenderState10(%d)", value);
}

static void rec_SetRenderState11(RendImp* self, bool8 value) {
    record("SetRenderState11(%d)", value);
}

static void rec_SetRenderState12(RendImp* self, int32_t value) {
    record("SetRenderState12(%d)", value);
}

/* --- drawing ------------------------------------------------------------------ */

static void rec_SetTexture(RendImp* self, int32_t stage, void* renderer_data) {
    record("SetTexture(%d, %s)", stage, texture_name(renderer_data));
}

static void rec_DrawLine(RendImp* self, const Vertex* from, const Vertex* to) {
    record("DrawLine()");
    record_vertex(from);
    record_vertex(to);
}

/* The vertices the indices use are recorded after the call, in buffer order. */
static void rec_DrawIndexed(RendImp* self, void* vertex_buffer, int32_t vertex_count,
                            void* index_buffer, int32_t triangle_count) {
    record("DrawIndexed(%s, %d, %s, %d)", buffer_name(vertex_buffer), vertex_count,
           buffer_name(index_buffer), triangle_count);
    const Buffer* vertices = (const Buffer*)vertex_buffer;
    if (vertices == NULL) return;
    /* Bounded by the buffer's own count too, so a vertex_count larger than the buffer never reads
       past its items. The index buffer's contents are not recorded. */
    for (int32_t i = 0; i < vertex_count && i < vertices->count; ++i)
        record_vertex(&((const Vertex*)vertices->items)[i]);
}

static void* rec_CreateVertexBuffer(RendImp* self, int32_t vertex_count) {
    void* buffer = make_buffer("vb", vertex_count, sizeof(Vertex));
    record("CreateVertexBuffer(%d) %s", vertex_count, buffer_name(buffer));
    return buffer;
}

static void rec_ReleaseVertexBuffer(RendImp* self, void* buffer) {
    record("ReleaseVertexBuffer(%s)", buffer_name(buffer));
    free_buffer(buffer);
}

static Vertex* rec_LockVertexBuffer(RendImp* self, void* buffer) {
    record("LockVertexBuffer(%s)", buffer_name(buffer));
    /* Hands back the stored item array itself, and unlock copies nothing, so whatever is written
       between lock and unlock is what DrawIndexed records later. */
    return buffer != NULL ? (Vertex*)((Buffer*)buffer)->items : NULL;
}

static void rec_UnlockVertexBuffer(RendImp* self, void* buffer) {
    record("UnlockVertexBuffer(%s)", buffer_name(buffer));
}

static void* rec_CreateIndexBuffer(RendImp* self, int32_t index_count) {
    /* The items are 16-bit indices. */
    void* buffer = make_buffer("ib", index_count, sizeof(uint16_t));
    record("CreateIndexBuffer(%d) %s", index_count, buffer_name(buffer));
    return buffer;
}

static void rec_ReleaseIndexBuffer(RendImp* self, void* buffer) {
    record("ReleaseIndexBuffer(%s)", buffer_name(buffer));
    free_buffer(buffer);
}

static uint16_t* rec_LockIndexBuffer(RendImp* self, void* buffer) {
    record("LockIndexBuffer(%s)", buffer_name(buffer));
    return buffer != NULL ? (uint16_t*)((Buffer*)buffer)->items : NULL;
}

static void rec_UnlockIndexBuffer(RendImp* self, void* buffer) {
    record("UnlockIndexBuffer(%s)", buffer_name(buffer));
}

/* --- the object and the exports ----------------------------------------------- */

static const RendImpOps rec_ops = {
    .IsSupported = rec_IsSupported,
    .CanUploadFromAnyThread = rec_CanUploadFromAnyThread,
    .GetDescription = rec_GetDescription,
    .IsResolutionSupported = rec_IsResolutionSupported,
    .GetPixelOrder = rec_GetPixelOrder,
    .GetVertexColorOrder = rec_GetVertexColorOrder,
    .Init = rec_Init,
    .Reset = rec_Reset,
    .Shutdown = rec_Shutdown,
    .SetActive = rec_SetActive,
    .SetRenderTarget = rec_SetRenderTarget,
    .RefreshRenderTarget = rec_RefreshRenderTarget,
    .CreateRenderTarget = rec_CreateRenderTarget,
    .UploadBitmap = rec_UploadBitmap,
    .FreeBitmapData = rec_FreeBitmapData,
    .LoadShader = rec_LoadShader,
    .SetShader = rec_SetShader,
    .SetShaderParameter = rec_SetShaderParameter,
    .DrawShadedBitmap = rec_DrawShadedBitmap,
    .BeginScene = rec_BeginScene,
    .EndScene = rec_EndScene,
    .Clear = rec_Clear,
    .SetRendererMode = rec_SetRendererMode,
    .SetTransform = rec_SetTransform,
    .SetViewport = rec_SetViewport,
    .ResetViewport = rec_ResetViewport,
    .SetBlendMode = rec_SetBlendMode,
    .SetDrawMode = rec_SetDrawMode,
    .DrawLine = rec_DrawLine,
    .SetCoreInterface = rec_SetCoreInterface,
    .ExtensionCommand = rec_ExtensionCommand,
    .SetDepthRange = rec_SetDepthRange,
    .SetRenderState10 = rec_SetRenderState10,
    .SetRenderState11 = rec_SetRenderState11,
    .SetRenderState12 = rec_SetRenderState12,
    .SetTexture = rec_SetTexture,
    .DrawIndexed = rec_DrawIndexed,
    .CreateVertexBuffer = rec_CreateVertexBuffer,
    .ReleaseVertexBuffer = rec_ReleaseVertexBuffer,
    .LockVertexBuffer = rec_LockVertexBuffer,
    .UnlockVertexBuffer = rec_UnlockVertexBuffer,
    .CreateIndexBuffer = rec_CreateIndexBuffer,
    .ReleaseIndexBuffer = rec_ReleaseIndexBuffer,
    .LockIndexBuffer = rec_LockIndexBuffer,
    .UnlockIndexBuffer = rec_UnlockIndexBuffer,
};

/* The single object every GetInterface call returns; its only field points to the shared table of
   operations. */
static RendImp rec_renderer = {&rec_ops};

MV_EXPORT RendImp* MIRVO_RendImp_GetInterface(void) {
    record("GetInterface()");
    /* The call is recorded even when a test has chosen 0 and the export returns null. */
    return answer("GetInterface", 1) ? &rec_renderer : NULL;
}

/* The text of every call recorded so far, one call a line. */
MV_EXPORT const char* rec_renderer_log(void) {
    return recorded_calls();
}
/* Lets a test empty the record, for example after start-up, so that only later calls are compared. */
MV_EXPORT void rec_renderer_clear_log(void) {
    clear_record();
}
/* Sets the value later asked for under that operation's name; for example, choosing 0 for "Init"
   makes rec_Init fail. */
MV_EXPORT void rec_renderer_answer(const char* operation, int64_t value) {
    choose_answer(operation, value);
}
