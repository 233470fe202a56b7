// The shader cache: 32 named shader records whose meaning is the renderer's, and the
// five operations of the shader sub-table (interface entry 127).
#pragma once

#include <cstdint>

#include "mirvo/bitmap.h"
#include "mirvo/shader.h"

namespace mirvo::render {

constexpr int32_t kShaderTableSize = 32;

// Shader sub-table entries 0 to 4.
Shader* GetShader(const char* name);
void SetShader(Shader* shader);
void SetShaderTexture(int32_t stage, void* renderer_data);
void SetShaderParameter(uint32_t value1, uint32_t value2, uint32_t value3);
void DrawShadedBitmap(Bitmap* bitmap, float center_x, float center_y, float angle, float scale);

// The shader last given to SetShader (null for none).
Shader* current_shader();
// How many records are in use.
int32_t shader_count();
// Empties the table and forgets the current shader (tests, core shutdown).
void reset_shader_cache();

}  // namespace mirvo::render
