// The shader table under core lock GET_SHADER: records are found or created by name
// and never reused; the renderer gives each its meaning when it is created. Drawing
// a shaded bitmap is one unbatched quad built as a rotated bitmap is.
#include "render/shader_cache.h"

#include <cmath>
#include <cstring>

#include "mirvo/core_locks.h"
#include "mirvo/levels.h"
#include "platform/implementation_libraries.h"
#include "render/draw_state.h"
#include "render/vertex_filters.h"
#include "runtime/log.h"
#include "services/core_locks.h"

namespace mirvo::render {

namespace {

// Records at indexes below `used` have been handed out; `current` is whatever SetShader last
// received and is not checked against the table.
struct ShaderTable {
    Shader records[kShaderTableSize] = {};
    int32_t used = 0;
    Shader* current = nullptr;
};

ShaderTable g_shaders;

// Heap copy including the terminator; reset_shader_cache frees it with delete[].
char* copy_of(const char* text) {
    const size_t length = std::strlen(text);
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    return copy;
}

}  // namespace

Shader* GetShader(const char* name) {
    // A null name becomes "!NONE", which is then cached like any other name.
    if (name == nullptr) name = "!NONE";
    services::enter_core_lock(MV_LOCK_GET_SHADER);
    int32_t index = 0;
    for (; index < g_shaders.used; ++index) {
        Shader& record = g_shaders.records[index];
        if (record.name == nullptr) break;  // a free record ends the search
        if (std::strcmp(record.name, name) == 0) {
            services::leave_core_lock(MV_LOCK_GET_SHADER);
            return &record;
        }
    }
    runtime::Print("..caching shader '%s'\n", name);
    // Reached only when all 32 records were searched without a match; the lock is left before the
    // popup.
    if (index >= kShaderTableSize) {
        services::leave_core_lock(MV_LOCK_GET_SHADER);
        runtime::Popup(MV_LEVEL_WARNING, " ! Mirvo out of free shaders.\n");
        return nullptr;
    }
    // The used count grows only when the new record sits at the end of the table.
    if (index == g_shaders.used) ++g_shaders.used;
    Shader& record = g_shaders.records[index];
    record = Shader{};
    record.name = copy_of(name);
    record.in_use = 1;
    record.builtin = std::strcmp(name, MV_SHADER_DOT3_DIRECTIONAL) == 0 ? 1 : 0;
    // The lock is left before LoadShader, so another GetShader call with the same name can receive
    // this record while the renderer is still loading it.
    services::leave_core_lock(MV_LOCK_GET_SHADER);
    // With no renderer bound the record is kept but nothing is loaded.
    if (RendImp* renderer = platform::renderer_imp()) renderer->ops->LoadShader(renderer, &record);
    runtime::Print("\n");
    return &record;
}

void SetShader(Shader* shader) {
    g_shaders.current = shader;
    if (RendImp* renderer = platform::renderer_imp()) renderer->ops->SetShader(renderer, shader);
}

void SetShaderTexture(int32_t stage, void* renderer_data) {
    if (RendImp* renderer = platform::renderer_imp())
        renderer->ops->SetTexture(renderer, stage, renderer_data);
}

void SetShaderParameter(uint32_t value1, uint32_t value2, uint32_t value3) {
    if (RendImp* renderer = platform::renderer_imp())
        renderer->ops->SetShaderParameter(renderer, value1, value2, value3);
}

void DrawShadedBitmap(Bitmap* bitmap, float center_x, float center_y, float angle, float scale) {
    RendImp* renderer = platform::renderer_imp();
    if (bitmap == nullptr || renderer == nullptr) return;
    // For example, width 33 and scale 2 give half_width 33, and the odd width then moves center_x
    // left by 1 (scale * 0.5).
    const float half_width = static_cast<float>(bitmap->width) * scale * 0.5f;
    const float half_height = static_cast<float>(bitmap->height) * scale * 0.5f;
    // The same half-pixel move as a rotated bitmap, so both land on the same pixels.
    if (bitmap->width & 1) center_x -= scale * 0.5f;
    if (bitmap->height & 1) center_y -= scale * 0.5f;
    // Each corner offset (dx, dy) is rotated about the centre: x' = dx·c − dy·s, y' = dx·s + dy·c.
    // The corners run top-left, top-right, bottom-left, bottom-right, matching the u and v arrays.
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float dx[4] = {-half_width, half_width, -half_width, half_width};
    const float dy[4] = {-half_height, -half_height, half_height, half_height};
    const float u[4] = {bitmap->hw.u_left, bitmap->hw.u_right, bitmap->hw.u_left,
                        bitmap->hw.u_right};
    const float v[4] = {bitmap->hw.v_top, bitmap->hw.v_top, bitmap->hw.v_bottom,
                        bitmap->hw.v_bottom};
    Vertex corners[4];
    std::memcpy(corners, draw_state().quad_template, sizeof corners);  // colour and depth
    for (int i = 0; i < 4; ++i) {
        corners[i].x = center_x + dx[i] * c - dy[i] * s;
        corners[i].y = center_y + dx[i] * s + dy[i] * c;
        corners[i].u = u[i];
        corners[i].v = v[i];
    }
    // The filters see the final screen positions and texture coordinates before the renderer does,
    // as batched quads do.
    if (vertex_filters_in_use()) ApplyVertexFilters(corners, 4);
    renderer->ops->DrawShadedBitmap(renderer, bitmap, corners);
}

Shader* current_shader() {
    return g_shaders.current;
}

int32_t shader_count() {
    services::CoreLockGuard guard(MV_LOCK_GET_SHADER);
    return g_shaders.used;
}

void reset_shader_cache() {
    services::CoreLockGuard guard(MV_LOCK_GET_SHADER);
    // Every name up to `used` is freed before the table is zeroed, which also clears the current
    // shader.
    for (int32_t i = 0; i < g_shaders.used; ++i) delete[] g_shaders.records[i].name;
    g_shaders = ShaderTable{};
}

}  // namespace mirvo::render
