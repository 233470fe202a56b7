#version 330 core
// Red and blue swapped, scaled by parameter 3's x, opaque.
in vec2 mirrored_uv;
uniform sampler2D mv_texture0;
uniform vec2 mv_texture_size;
uniform vec4 mv_param[8];
out vec4 colour;
void main() {
    vec4 t = texelFetch(mv_texture0, ivec2(mirrored_uv * mv_texture_size), 0);
    colour = vec4(t.bgr * mv_param[3].x, 1.0);
}
