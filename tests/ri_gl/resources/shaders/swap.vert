#version 330 core
// Places the quad as the built-in stage does, and hands the fragment stage the
// texture coordinates mirrored left to right.
layout(location = 0) in vec3 mv_position;
layout(location = 1) in vec4 mv_colour;
layout(location = 2) in vec2 mv_uv;
uniform mat4 mv_transform;
uniform vec4 mv_target;
uniform vec2 mv_depth;
out vec2 mirrored_uv;
void main() {
    vec4 p = mv_transform * vec4(mv_position, 1.0);
    vec2 pixel = p.xy + mv_target.xy * p.w;
    gl_Position = vec4(pixel.x / mv_target.z * 2.0 - p.w, pixel.y / mv_target.w * 2.0 - p.w, 0.0, p.w);
    mirrored_uv = vec2(1.0 - mv_uv.x, mv_uv.y);
}
