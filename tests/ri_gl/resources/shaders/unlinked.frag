#version 330 core
// Reads a value no vertex stage writes: compiles, but does not link.
in vec3 never_written;
out vec4 colour;
void main() {
    colour = vec4(never_written, 1.0);
}
