#version 330 core
// Reads the built-in vertex stage's colour with another type: each stage compiles,
// but the two do not link.
in vec3 mv_v_colour;
out vec4 colour;
void main() {
    colour = vec4(mv_v_colour, 1.0);
}
