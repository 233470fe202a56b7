// Drawing: indexed triangles straight from the core's buffers, lines as the pixels
// the software renderer lights, clears, and the shaded quad.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "renderer.h"

namespace mirvo::gl {

namespace {

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

void vertex_layout(GLuint buffer) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, x)));
    // B, G, R, A bytes arrive in the shader as r, g, b, a.
    glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, colour)));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, u)));
}

int64_t to_index(double value) {
    return static_cast<int64_t>(std::clamp(value, -1e15, 1e15));
}

}  // namespace

void Renderer::use_program(const Program& p, const Texture* texture, bool textured) {
    glUseProgram(p.id);
    const Texture* drawn = target();
    if (p.transform >= 0) glUniformMatrix4fv(p.transform, 1, GL_TRUE, matrix_);
    if (p.target >= 0)
        glUniform4f(p.target, static_cast<float>(viewport_x_), static_cast<float>(viewport_y_),
                    static_cast<float>(drawn->width), static_cast<float>(drawn->height));
    if (p.depth >= 0) glUniform2f(p.depth, depth_min_, depth_max_);
    if (p.textured >= 0) glUniform1i(p.textured, textured ? 1 : 0);
    if (p.draw_mode >= 0) glUniform1i(p.draw_mode, draw_mode_);
    if (p.address >= 0) glUniform1i(p.address, address_);
    if (p.smooth >= 0) glUniform1i(p.smooth, smooth_ ? 1 : 0);
    if (p.params >= 0) glUniform4fv(p.params, 8, &params_[0][0]);
    if (p.texture_size >= 0)
        glUniform2f(p.texture_size, texture != nullptr ? static_cast<float>(texture->width) : 0.0f,
                    texture != nullptr ? static_cast<float>(texture->height) : 0.0f);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture != nullptr ? texture->id : 0);
}

void Renderer::draw_indexed(void* vertex_handle, int32_t vertex_count, void* index_handle,
                            int32_t triangle_count) {
    if (!ready_) return;
    Buffer* vertices = static_cast<Buffer*>(vertex_handle);
    Buffer* indices = static_cast<Buffer*>(index_handle);
    if (buffers_.count(vertices) == 0 || buffers_.count(indices) == 0 ||
        vertices->kind != GL_ARRAY_BUFFER || indices->kind != GL_ELEMENT_ARRAY_BUFFER)
        return;
    vertex_count = static_cast<int32_t>(
        std::min<int64_t>(vertex_count, static_cast<int64_t>(vertices->bytes / sizeof(Vertex))));
    triangle_count = static_cast<int32_t>(
        std::min<int64_t>(triangle_count, static_cast<int64_t>(indices->bytes / 6)));
    if (vertex_count <= 0 || triangle_count <= 0) return;
    // A target cannot be read while it is drawn into.
    if (texture_ != nullptr && texture_ == target_) return;

    // Triangles naming vertices past the count are left out (a copy of the indices
    // is made only then).
    const uint16_t* index = static_cast<const uint16_t*>(indices->memory());
    const auto limit = static_cast<uint16_t>(std::min(vertex_count, 65536) - 1);
    const uint16_t largest = *std::max_element(index, index + 3 * triangle_count);
    Buffer* drawn_indices = indices;
    if (largest > limit) {
        auto* kept = static_cast<uint16_t*>(lock_buffer(scratch_indices_));
        int32_t count = 0;
        for (int32_t t = 0; t < triangle_count; ++t) {
            const uint16_t* tri = index + 3 * t;
            if (tri[0] > limit || tri[1] > limit || tri[2] > limit) continue;
            std::memcpy(kept + 3 * count, tri, 3 * sizeof(uint16_t));
            ++count;
        }
        unlock_buffer(scratch_indices_);
        if (count == 0) return;
        triangle_count = count;
        drawn_indices = scratch_indices_;
    }
    use_program(standard_, texture_, texture_ != nullptr);
    vertex_layout(vertices->id);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, drawn_indices->id);
    glDrawElements(GL_TRIANGLES, 3 * triangle_count, GL_UNSIGNED_SHORT, nullptr);
    ++draws_;
    fence(vertices);
    fence(drawn_indices);
}

// Along the longer axis, every pixel whose centre lies from the first vertex
// (included) to the second (excluded) is lit, each drawn as a point.
void Renderer::draw_line(const Vertex* from, const Vertex* to) {
    if (!ready_ || from == nullptr || to == nullptr) return;
    struct Placed {
        double x, y;
        float z;
        bool valid;
    };
    auto place = [&](const Vertex& v) {
        const float* m = matrix_;
        double px = m[0] * v.x + m[1] * v.y + m[2] * v.z + m[3];
        double py = m[4] * v.x + m[5] * v.y + m[6] * v.z + m[7];
        double pz = m[8] * v.x + m[9] * v.y + m[10] * v.z + m[11];
        const double w = m[12] * v.x + m[13] * v.y + m[14] * v.z + m[15];
        if (!(w > 1e-9)) return Placed{0, 0, 0, false};
        px /= w;
        py /= w;
        pz /= w;
        Placed p{px + viewport_x_, py + viewport_y_,
                 static_cast<float>((pz - depth_min_) / (depth_max_ - depth_min_)), true};
        p.valid = std::isfinite(p.x) && std::isfinite(p.y);
        return p;
    };
    const Placed a = place(*from), b = place(*to);
    if (!a.valid || !b.valid) return;
    double f0 = 0, f1 = 1;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double bounds[4] = {clip_x0_ - 1.0, clip_x1_ + 1.0, clip_y0_ - 1.0, clip_y1_ + 1.0};
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - bounds[0], bounds[1] - a.x, a.y - bounds[2], bounds[3] - a.y};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return;
            continue;
        }
        const double f = q[i] / p[i];
        if (p[i] < 0)
            f0 = std::max(f0, f);
        else
            f1 = std::min(f1, f);
    }
    if (!(f0 < f1)) return;
    const double x0 = a.x + f0 * dx, y0 = a.y + f0 * dy, x1 = a.x + f1 * dx, y1 = a.y + f1 * dy;
    float c0[4], c1[4];
    for (int c = 0; c < 4; ++c) {
        const float ca = static_cast<float>((from->colour >> (8 * c)) & 255u);
        const float cb = static_cast<float>((to->colour >> (8 * c)) & 255u);
        c0[c] = ca + static_cast<float>(f0) * (cb - ca);
        c1[c] = ca + static_cast<float>(f1) * (cb - ca);
    }
    const float z0 = a.z + static_cast<float>(f0) * (b.z - a.z);
    const float z1 = a.z + static_cast<float>(f1) * (b.z - a.z);

    const double ldx = x1 - x0, ldy = y1 - y0;
    const bool x_major = std::fabs(ldx) >= std::fabs(ldy);
    const double d_major = x_major ? ldx : ldy, d_minor = x_major ? ldy : ldx;
    const double start = x_major ? x0 : y0, end = x_major ? x1 : y1;
    const double minor_start = x_major ? y0 : x0;
    if (d_major == 0) return;
    int64_t first, last;
    if (d_major > 0) {
        first = to_index(std::ceil(start - 0.5));
        last = to_index(std::ceil(end - 0.5)) - 1;
    } else {
        first = to_index(std::floor(end - 0.5)) + 1;
        last = to_index(std::floor(start - 0.5));
    }
    first = std::max<int64_t>(first, x_major ? clip_x0_ : clip_y0_);
    last = std::min<int64_t>(last, (x_major ? clip_x1_ : clip_y1_) - 1);
    const int64_t capacity = static_cast<int64_t>(scratch_vertices_->bytes / sizeof(Vertex));
    if (last < first) return;
    last = std::min(last, first + capacity - 1);
    Vertex* points = static_cast<Vertex*>(lock_buffer(scratch_vertices_));
    int32_t count = 0;
    for (int64_t i = first; i <= last; ++i) {
        const double f = (static_cast<double>(i) + 0.5 - start) / d_major;
        const double minor = std::floor(minor_start + f * d_minor);
        const double px = x_major ? static_cast<double>(i) : minor;
        const double py = x_major ? minor : static_cast<double>(i);
        if (px < clip_x0_ || px >= clip_x1_ || py < clip_y0_ || py >= clip_y1_) continue;
        uint32_t colour = 0;
        for (int c = 0; c < 4; ++c) {
            float v = c0[c] + static_cast<float>(f) * (c1[c] - c0[c]);
            v = std::clamp(v, 0.0f, 255.0f);
            colour |= static_cast<uint32_t>(static_cast<int32_t>(v + 0.5f)) << (8 * c);
        }
        const float z = std::clamp(z0 + static_cast<float>(f) * (z1 - z0), 0.0f, 1.0f);
        points[count++] = Vertex{static_cast<float>(px + 0.5), static_cast<float>(py + 0.5), z,
                                 colour, 0, 0};
    }
    unlock_buffer(scratch_vertices_);
    if (count == 0) return;
    // The points are already pixels of the target: no transform, no viewport move,
    // depth already 0..1.
    float saved[16];
    std::memcpy(saved, matrix_, sizeof saved);
    const int32_t saved_x = viewport_x_, saved_y = viewport_y_;
    const float saved_min = depth_min_, saved_max = depth_max_;
    std::memcpy(matrix_, kIdentity, sizeof matrix_);
    viewport_x_ = viewport_y_ = 0;
    depth_min_ = 0.0f;
    depth_max_ = 1.0f;
    use_program(standard_, nullptr, false);
    std::memcpy(matrix_, saved, sizeof matrix_);
    viewport_x_ = saved_x;
    viewport_y_ = saved_y;
    depth_min_ = saved_min;
    depth_max_ = saved_max;
    vertex_layout(scratch_vertices_->id);
    glDrawArrays(GL_POINTS, 0, count);
    ++draws_;
    fence(scratch_vertices_);
}

void Renderer::clear(uint32_t colour, uint32_t transparency) {
    if (!ready_ || clip_x0_ >= clip_x1_ || clip_y0_ >= clip_y1_) return;
    const uint32_t alpha = target_ == nullptr ? 255u : 255u - std::min(transparency, 255u);
    glClearColor(static_cast<float>((colour >> 16) & 255u) / 255.0f,
                 static_cast<float>((colour >> 8) & 255u) / 255.0f,
                 static_cast<float>(colour & 255u) / 255.0f, static_cast<float>(alpha) / 255.0f);
    glClearDepth(1.0);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDepthMask(depth_test_ ? GL_TRUE : GL_FALSE);
}

void Renderer::draw_shaded(Bitmap* bitmap, const Vertex* corners) {
    if (!ready_ || bitmap == nullptr || corners == nullptr) return;
    Texture* texture = known_texture(bitmap->hw.renderer_data);
    if (texture == nullptr || texture == target_) return;
    const Program* program = &standard_;
    bool custom = false;
    if (shader_ != nullptr) {
        if (shader_->builtin) {
            program = &dot3_;
        } else if (compile_shader(*shader_)) {
            program = &shader_->program;
            custom = true;
        }
    }
    use_program(*program, texture, true);
    if (program->axis >= 0) {
        const double ax = static_cast<double>(corners[1].x) - corners[0].x;
        const double ay = static_cast<double>(corners[1].y) - corners[0].y;
        const double length = std::sqrt(ax * ax + ay * ay);
        glUniform2f(program->axis, length > 0 ? static_cast<float>(ax / length) : 1.0f,
                    length > 0 ? static_cast<float>(ay / length) : 0.0f);
    }
    if (program->has_normals >= 0) glUniform1i(program->has_normals, texture1_ != nullptr);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, texture1_ != nullptr ? texture1_->id : 0);
    glBindSampler(1, linear_sampler_);
    if (custom) glBindSampler(0, linear_sampler_);
    Vertex* quad = static_cast<Vertex*>(lock_buffer(scratch_vertices_));
    std::memcpy(quad, corners, 4 * sizeof(Vertex));
    unlock_buffer(scratch_vertices_);
    vertex_layout(scratch_vertices_->id);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);  // top-left, top-right, bottom-left, bottom-right
    ++draws_;
    fence(scratch_vertices_);
    glBindSampler(0, 0);
    glBindSampler(1, 0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
}

}  // namespace mirvo::gl
