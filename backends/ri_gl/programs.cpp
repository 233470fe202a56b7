// The GLSL programs: the standard one that draws as the software renderer does
// (its sampling and draw modes), the built-in directional light, and compiling a
// game's shader sources.
#include <algorithm>
#include <string>

#include "renderer.h"

namespace mirvo::gl {

namespace {

// Pixels of the target to clip space: the transform, the viewport's origin, and the
// depth range mapped onto 0..1 (clamped, never clipped). Rows run from the top in
// every framebuffer, so y needs no flip.
const char* const kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 mv_position;
layout(location = 1) in vec4 mv_colour;
layout(location = 2) in vec2 mv_uv;
uniform mat4 mv_transform;
uniform vec4 mv_target;
uniform vec2 mv_depth;
out vec4 mv_v_colour;
out vec2 mv_v_uv;
void main() {
    vec4 p = mv_transform * vec4(mv_position, 1.0);
    vec2 pixel = p.xy + mv_target.xy * p.w;
    float z = (p.z - mv_depth.x * p.w) / (mv_depth.y - mv_depth.x);
    gl_Position = vec4(pixel.x / mv_target.z * 2.0 - p.w, pixel.y / mv_target.w * 2.0 - p.w,
                       z * 2.0 - p.w, p.w);
    mv_v_colour = mv_colour;
    mv_v_uv = mv_uv;
}
)";

// Texels are fetched by hand: addressing (clamp, repeat, mirror), nearest texels at
// one texel a pixel or with smoothing off, else bilinear with 8-bit weights.
const char* const kSampling = R"(
uniform sampler2D mv_texture0;
uniform int mv_address;
uniform int mv_smooth;
int mv_wrap(int p, int size) {
    if (mv_address == 1) { int m = p % size; return m < 0 ? m + size : m; }
    if (mv_address == 2) {
        int period = 2 * size;
        int m = p % period;
        if (m < 0) m += period;
        return m < size ? m : period - 1 - m;
    }
    return clamp(p, 0, size - 1);
}
vec4 mv_texel(ivec2 p, ivec2 size) {
    return texelFetch(mv_texture0, ivec2(mv_wrap(p.x, size.x), mv_wrap(p.y, size.y)), 0);
}
bool mv_near(float value, float target) { return abs(value - target) < 1e-3; }
vec4 mv_sample(vec2 uv, vec2 st_dx, vec2 st_dy) {
    ivec2 size = textureSize(mv_texture0, 0);
    vec2 st = uv * vec2(size);
    bool unit = (mv_near(abs(st_dx.x), 1.0) && mv_near(abs(st_dy.y), 1.0) &&
                 mv_near(st_dx.y, 0.0) && mv_near(st_dy.x, 0.0)) ||
                (mv_near(abs(st_dy.x), 1.0) && mv_near(abs(st_dx.y), 1.0) &&
                 mv_near(st_dx.x, 0.0) && mv_near(st_dy.y, 0.0));
    if (mv_smooth == 0 || unit) return mv_texel(ivec2(floor(st)), size);
    vec2 q = floor((st - 0.5) * 256.0);
    vec2 whole = floor(q / 256.0);
    vec2 f = (q - whole * 256.0) / 256.0;
    ivec2 i = ivec2(whole);
    vec4 top = mix(mv_texel(i, size), mv_texel(i + ivec2(1, 0), size), f.x);
    vec4 bottom = mix(mv_texel(i + ivec2(0, 1), size), mv_texel(i + ivec2(1, 1), size), f.x);
    return mix(top, bottom, f.y);
}
)";

// Appended to kFragmentHead and kSampling in make_programs, which supply mv_texture0 and
// mv_sample. The derivatives are taken before the untextured early return because dFdx and dFdy
// are undefined in non-uniform control flow. mv_draw_mode 0 keeps the texel's colour with the
// product of alphas, 2 adds the vertex colour clamped to 1 (texel 0.8 plus vertex 0.5 gives 1.0),
// 3 keeps the vertex colour with the product of alphas, and 1 or any other value multiplies texel
// by vertex colour.
const char* const kStandardFragment = R"(
in vec4 mv_v_colour;
in vec2 mv_v_uv;
uniform int mv_textured;
uniform int mv_draw_mode;
out vec4 mv_out;
void main() {
    vec2 st = mv_v_uv * vec2(textureSize(mv_texture0, 0));
    vec2 st_dx = dFdx(st), st_dy = dFdy(st);
    vec4 v = mv_v_colour;
    if (mv_textured == 0) { mv_out = v; return; }
    vec4 t = mv_sample(mv_v_uv, st_dx, st_dy);
    if (mv_draw_mode == 0) mv_out = vec4(t.rgb, t.a * v.a);
    else if (mv_draw_mode == 2) mv_out = vec4(min(t.rgb + v.rgb, vec3(1.0)), t.a * v.a);
    else if (mv_draw_mode == 3) mv_out = vec4(v.rgb, t.a * v.a);
    else mv_out = t * v;
}
)";

// The common draws, kept as plain as the rasteriser's fastest paths want: a texel
// (filtered and addressed by the bound sampler) times the vertex colour, or the
// vertex colour alone.
const char* const kPlainTexturedFragment = R"(#version 330 core
in vec4 mv_v_colour;
in vec2 mv_v_uv;
uniform sampler2D mv_texture0;
out vec4 mv_out;
void main() {
    mv_out = texture(mv_texture0, mv_v_uv) * mv_v_colour;
}
)";

// Has no sampler, so locate finds no mv_texture0 in its program and sets no texture unit for it.
const char* const kPlainColourFragment = R"(#version 330 core
in vec4 mv_v_colour;
out vec4 mv_out;
void main() {
    mv_out = mv_v_colour;
}
)";

// Square sprites as points: the centre and side (x, y, z, side), the colour, the
// texture coordinates at the top-left corner and their change across and down the
// square, all the same over the point, so not interpolated. The point's own
// coordinates (rows downwards, as on every target here) place the pixel in it.
const char* const kPointSpriteVertex = R"(#version 330 core
layout(location = 0) in vec4 mv_centre;
layout(location = 1) in vec4 mv_colour;
layout(location = 2) in vec2 mv_uv;
layout(location = 3) in vec4 mv_axes;
uniform vec4 mv_target;
uniform vec2 mv_depth;
flat out vec4 mv_v_colour;
flat out vec2 mv_v_uv;
flat out vec4 mv_v_axes;
void main() {
    vec2 pixel = mv_centre.xy + mv_target.xy;
    float z = (mv_centre.z - mv_depth.x) / (mv_depth.y - mv_depth.x);
    gl_Position = vec4(pixel.x / mv_target.z * 2.0 - 1.0, pixel.y / mv_target.w * 2.0 - 1.0,
                       z * 2.0 - 1.0, 1.0);
    gl_PointSize = mv_centre.w;
    mv_v_colour = mv_colour;
    mv_v_uv = mv_uv;
    mv_v_axes = mv_axes;
}
)";

// gl_PointCoord runs from 0 to 1 across the point, so each pixel's coordinate is the top-left
// value plus its fraction of the change across and down. With top-left (0, 0), across (0.5, 0),
// down (0, 0.5) and a point coordinate of (0.25, 0.75), it samples (0.125, 0.375). Filtering and
// addressing come from whatever sampler flush_point_sprites leaves bound on unit 0.
const char* const kPointSpriteFragment = R"(#version 330 core
flat in vec4 mv_v_colour;
flat in vec2 mv_v_uv;
flat in vec4 mv_v_axes;
uniform sampler2D mv_texture0;
out vec4 mv_out;
void main() {
    vec2 uv = mv_v_uv + gl_PointCoord.x * mv_v_axes.xy + gl_PointCoord.y * mv_v_axes.zw;
    mv_out = texture(mv_texture0, uv) * mv_v_colour;
}
)";

// The normal map's x and y turn with the bitmap: mv_axis is its x axis on the target.
const char* const kDot3Fragment = R"(
in vec4 mv_v_colour;
in vec2 mv_v_uv;
uniform sampler2D mv_texture1;
uniform int mv_has_normals;
uniform vec2 mv_axis;
uniform vec4 mv_param[8];
out vec4 mv_out;
void main() {
    vec2 st = mv_v_uv * vec2(textureSize(mv_texture0, 0));
    vec4 base = mv_sample(mv_v_uv, dFdx(st), dFdy(st)) * mv_v_colour;
    vec3 n = vec3(0.0, 0.0, 1.0);
    if (mv_has_normals != 0) n = texture(mv_texture1, mv_v_uv).rgb * 2.0 - 1.0;
    n = vec3(n.x * mv_axis.x - n.y * mv_axis.y, n.x * mv_axis.y + n.y * mv_axis.x, n.z);
    vec3 l = mv_param[0].xyz;
    float lit = length(l) > 0.0 && length(n) > 0.0 ? max(dot(normalize(n), normalize(l)), 0.0)
                                                  : 0.0;
    mv_out = vec4(base.rgb * (mv_param[2].rgb + mv_param[1].rgb * lit), base.a);
}
)";

// Returns the shader's name, or 0 with `failure` naming the stage; any stage other than
// GL_VERTEX_SHADER is called "fragment".
GLuint compile(GLenum stage, const std::string& source, std::string& failure) {
    const GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == 0) {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        // The log length counts its terminating NUL and may be 0; at least one char keeps the
        // buffer writable, and info.c_str() below stops at the first NUL, so the unused tail stays
        // out of the message.
        std::string info(static_cast<size_t>(std::max(length, 1)), '\0');
        glGetShaderInfoLog(shader, length, nullptr, info.data());
        failure = std::string(stage == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                  " stage did not compile: " + info.c_str();
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Links the two stages; 0 with `failure` set when either fails.
GLuint link(const std::string& vertex, const std::string& fragment, std::string& failure) {
    // The fragment stage is compiled only if the vertex stage compiled, so `failure` always
    // describes the first stage that failed.
    const GLuint vs = compile(GL_VERTEX_SHADER, vertex, failure);
    if (vs == 0) return 0;
    const GLuint fs = compile(GL_FRAGMENT_SHADER, fragment, failure);
    if (fs == 0) {
        // The vertex shader is deleted here because the fragment failure returns before any
        // program owns it.
        glDeleteShader(vs);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    // These bindings take effect only because they come before glLinkProgram. They place game
    // sources without layout qualifiers on the same attribute slots as the built-in ones; a
    // shader's own layout locations take precedence, and names a shader lacks are ignored.
    glBindAttribLocation(program, 0, "mv_position");
    glBindAttribLocation(program, 1, "mv_colour");
    glBindAttribLocation(program, 2, "mv_uv");
    glLinkProgram(program);
    // Shaders still attached to the program are only flagged for deletion, so the program keeps
    // working and the stages are freed with it.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok == 0) {
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        std::string info(static_cast<size_t>(std::max(length, 1)), '\0');
        glGetProgramInfoLog(program, length, nullptr, info.data());
        // The log is trimmed as in compile; the failed program is deleted so nothing is left
        // behind for the caller.
        failure = std::string("did not link: ") + info.c_str();
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

// Looks up every uniform any program here might use; a name the program lacks gets -1. The program
// is made current because glUniform1i applies to the current program. That fixes mv_texture0 to
// unit 0 and mv_texture1 to unit 1 once, so draws only bind textures, and the program stays
// current on return.
Program locate(GLuint id) {
    Program p;
    p.id = id;
    p.transform = glGetUniformLocation(id, "mv_transform");
    p.target = glGetUniformLocation(id, "mv_target");
    p.depth = glGetUniformLocation(id, "mv_depth");
    p.texture0 = glGetUniformLocation(id, "mv_texture0");
    p.texture1 = glGetUniformLocation(id, "mv_texture1");
    p.texture_size = glGetUniformLocation(id, "mv_texture_size");
    p.params = glGetUniformLocation(id, "mv_param");
    p.textured = glGetUniformLocation(id, "mv_textured");
    p.draw_mode = glGetUniformLocation(id, "mv_draw_mode");
    p.address = glGetUniformLocation(id, "mv_address");
    p.smooth = glGetUniformLocation(id, "mv_smooth");
    p.axis = glGetUniformLocation(id, "mv_axis");
    p.has_normals = glGetUniformLocation(id, "mv_has_normals");
    glUseProgram(id);
    if (p.texture0 >= 0) glUniform1i(p.texture0, 0);
    if (p.texture1 >= 0) glUniform1i(p.texture1, 1);
    return p;
}

// The version directive must come first in a GLSL source, so fragment sources built from pieces
// start with it; the plain and point-sprite sources carry their own, and a game's fragment source
// is linked exactly as given.
const std::string kFragmentHead = "#version 330 core\n";

}  // namespace

// Links the five built-in programs in order; the first failure logs which one and returns false,
// leaving programs linked so far in their members for release_programs to delete.
bool Renderer::make_programs() {
    std::string failure;
    const GLuint standard =
        link(kVertexShader, kFragmentHead + kSampling + kStandardFragment, failure);
    if (standard == 0) {
        log(MV_LEVEL_ERROR, "ri_gl: the standard program " + failure);
        return false;
    }
    standard_ = locate(standard);
    const GLuint dot3 = link(kVertexShader, kFragmentHead + kSampling + kDot3Fragment, failure);
    if (dot3 == 0) {
        log(MV_LEVEL_ERROR, "ri_gl: the directional light " + failure);
        return false;
    }
    dot3_ = locate(dot3);
    const GLuint textured = link(kVertexShader, kPlainTexturedFragment, failure);
    // The colour program is only tried when the textured one linked, so `failure` still holds the
    // first error.
    const GLuint colour = textured != 0 ? link(kVertexShader, kPlainColourFragment, failure) : 0;
    if (textured == 0 || colour == 0) {
        log(MV_LEVEL_ERROR, "ri_gl: a plain program " + failure);
        return false;
    }
    plain_textured_ = locate(textured);
    plain_colour_ = locate(colour);
    const GLuint points = link(kPointSpriteVertex, kPointSpriteFragment, failure);
    if (points == 0) {
        log(MV_LEVEL_ERROR, "ri_gl: the point sprite program " + failure);
        return false;
    }
    point_sprite_ = locate(points);
    return true;
}

// Built-in programs are deleted unconditionally. A game shader's program is deleted only if it was
// made in the current context (context_number_), then every entry is reset to context 0 and not
// failed, so compile_shader builds it again on its next use. shaders_ is walked under
// shaders_mutex_.
void Renderer::release_programs() {
    for (Program* p : {&standard_, &dot3_, &plain_textured_, &plain_colour_, &point_sprite_})
        if (p->id != 0) glDeleteProgram(p->id);
    standard_ = dot3_ = plain_textured_ = plain_colour_ = point_sprite_ = Program{};
    std::lock_guard<std::mutex> lock(shaders_mutex_);
    for (auto& shader : shaders_) {
        if (shader->context == context_number_ && shader->program.id != 0)
            glDeleteProgram(shader->program.id);
        shader->program = Program{};
        shader->context = 0;
        shader->failed = false;
    }
}

// Builds a game shader once per context: the context stamp turns later calls into a lookup of the
// earlier result, and failed is set before any attempt so an unusable or broken shader is neither
// retried nor logged again on every draw. An empty vertex source takes kVertexShader, which
// supplies mv_v_colour and mv_v_uv to the game's fragment stage.
bool Renderer::compile_shader(ShaderProgram& shader) {
    if (shader.context == context_number_) return !shader.failed;
    shader.context = context_number_;
    shader.program = Program{};
    shader.failed = true;
    if (!shader.usable) return false;
    std::string failure;
    const GLuint id =
        link(shader.vertex.empty() ? kVertexShader : shader.vertex, shader.fragment, failure);
    if (id == 0) {
        log(MV_LEVEL_ERROR,
            "ri_gl: shader '" + shader.name + "' " + failure + " (drawn as a plain bitmap)");
        return false;
    }
    shader.program = locate(id);
    shader.failed = false;
    return true;
}

}  // namespace mirvo::gl
