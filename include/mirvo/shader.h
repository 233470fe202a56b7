/* Shader: a record of the core's shader table, handed out by GetShader of the shader
   sub-table (MirvoInterface.ShaderTable). The core fills the name and the two flags;
   the renderer owns the rest, which it fills in its shader-load operation. */
#ifndef MIRVO_SHADER_H
#define MIRVO_SHADER_H

#include "records.h"
#include "types.h"

MV_BEGIN_DECLS

/* The name of the shader every renderer may build in: a directional light over a
   normal map. */
#define MV_SHADER_DOT3_DIRECTIONAL "!DOT3_DIRECTIONAL"

struct Shader {
    char* name;       /* the core's copy; "" for a shader asked for without a name */
    uint16_t in_use;  /* 1 */
    uint16_t builtin; /* 1 when the name is exactly MV_SHADER_DOT3_DIRECTIONAL */
    void* renderer_data; /* the renderer's: what its shader-load operation made */
    uint8_t renderer_reserved[96];
};

#if MV_LAYOUT_32
MV_STATIC_ASSERT(sizeof(Shader) == 108, "Shader is 108 bytes");
MV_STATIC_ASSERT(offsetof(Shader, in_use) == 4, "Shader.in_use");
MV_STATIC_ASSERT(offsetof(Shader, builtin) == 6, "Shader.builtin");
MV_STATIC_ASSERT(offsetof(Shader, renderer_data) == 8, "Shader.renderer_data");
#endif

MV_END_DECLS

#endif
