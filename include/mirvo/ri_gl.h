/* The OpenGL renderer "ri_gl": what a game can rely on beyond the renderer contract
   of backends.h, chiefly what its shaders mean. Name it in a variant of prog.xml
   (renderer_implementation="ri_gl"). It draws with OpenGL 3.3 core (any later
   version serves) in the host's window; the window must be made for OpenGL, which
   the Linux host does when ri_gl is the renderer (see MV_RI_GL_WINDOW_HINT).

   Pictures. ri_gl draws what the software renderer ri_soft draws: the same blend
   and draw modes, render states, fill rule and sampling (a texture at one texel a
   pixel is sampled unfiltered, scaled ones bilinearly with 8-bit weights). Results
   may differ from ri_soft's by rounding (a few levels a channel) and, where an edge
   passes exactly through pixel centres, by one pixel of coverage.

   Shaders (the shader sub-table, MirvoInterface.ShaderTable).

   GetShader("NAME") reads two GLSL files through the core's files (search paths and
   packages apply):
       shaders/NAME.frag   the fragment shader (required)
       shaders/NAME.vert   the vertex shader (optional: the built-in one otherwise)
   NAME may hold letters, digits, '_', '-', '.' and '/' (sub-folders), but no ".."
   part and no leading '/'. The files are read when the shader is created and
   compiled on the main thread when it is first drawn (again after a renderer
   re-initialisation). A missing file, a name that is not allowed, or source that
   does not compile or link is logged (with the compiler's log) and the shader then
   draws as a plain bitmap. A name starting with '!' is a built-in shader; the only
   one is "!DOT3_DIRECTIONAL" (below); other '!' names draw as plain bitmaps.

   Both stages are "#version 330 core" (or later) sources. The vertex stage gets
       layout(location = 0) in vec3 mv_position;   pixels of the target, before the transform
       layout(location = 1) in vec4 mv_colour;     the vertex colour, r g b a in 0..1
       layout(location = 2) in vec2 mv_uv;         texture coordinates
       uniform mat4 mv_transform;   the current transform (SetTransform)
       uniform vec4 mv_target;      viewport origin x, y and target width, height in pixels
       uniform vec2 mv_depth;       the depth range's minimum and maximum
   and must write gl_Position; the built-in vertex stage writes
       out vec4 mv_v_colour;  out vec2 mv_v_uv;
   which the fragment stage reads as "in". The fragment stage also gets
       uniform sampler2D mv_texture0;  the bitmap drawn (stage 0), filtered bilinearly
       uniform sampler2D mv_texture1;  the texture given to SetShaderTexture(1, ...)
       uniform vec2 mv_texture_size;   stage 0's size in texels
       uniform vec4 mv_param[8];       the shader parameters
   and writes its one "out vec4" colour, which is blended with the current blend
   mode. A uniform a shader does not declare is simply not set.

   SetShaderTexture(stage, renderer_data) binds a bitmap's texture (its
   hw.renderer_data) to stage 0 or 1; stage 1 stays bound until changed or null.
   SetShaderParameter(index, component, bits) sets mv_param[index][component]
   (index 0..7, component 0..3) to the float whose IEEE-754 bits are `bits`; other
   indexes or components are ignored. The parameters are shared by every shader
   and kept until changed; at start they are those the directional light expects:
   mv_param[0] = (0, 0, 1, 0), mv_param[1] = (1, 1, 1, 1), the others 0.

   "!DOT3_DIRECTIONAL", the built-in normal-mapped directional light: stage 0 is the
   bitmap's colour, stage 1 its normal map (r, g, b = x, y, z of the normal times
   0.5 plus 0.5; x to the bitmap's right, y down, z towards the viewer; turned with
   the bitmap when it is drawn rotated). The colour drawn is
       texel * vertex colour * (ambient + light colour * max(0, dot(n, l)))
   with l = normalize(mv_param[0].xyz) the direction towards the light (x right, y
   down, z towards the viewer), mv_param[1].rgb the light's colour and
   mv_param[2].rgb the ambient light; alpha is texel alpha * vertex alpha. Without a
   stage-1 texture the normal is (0, 0, 1).

   Extension commands: "Screenshot" as every renderer has it; "GL_Statistics"
   answers "draws=D frames=F" counted since the last call (draw calls issued). */
#ifndef MIRVO_RI_GL_H
#define MIRVO_RI_GL_H

/* The SDL hint ri_gl sets to "1" when it is loaded: the Linux host then makes its
   window for OpenGL. */
#define MV_RI_GL_WINDOW_HINT "MIRVO_WINDOW_OPENGL"

#endif
