// Drawing: indexed triangles straight from the core's buffers, lines as the pixels
// the software renderer lights, clears, and the shaded quad.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "common/segment_clip.h"
#include "renderer.h"

namespace mirvo::gl {

namespace {

// A row-major identity. draw_line uploads it so that its points pass through untransformed.
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

int64_t to_index(double value) {
    // Clamping first keeps the conversion to int64_t defined for huge or infinite coordinates.
    return static_cast<int64_t>(std::clamp(value, -1e15, 1e15));
}

}  // namespace

// A uniform whose location is negative is absent from the program and is skipped. The texture, or
// 0 for none, is bound on unit 0.
void Renderer::use_program(const Program& p, const Texture* texture, bool textured) {
    glUseProgram(p.id);
    const Texture* drawn = target();
    // Transposing is needed because matrix_ is row-major: place reads m[0..3] as the row giving x.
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
    // Handles are trusted only if they are in buffers_ and of the right kind. Unknown or swapped
    // handles draw nothing.
    if (buffers_.count(vertices) == 0 || buffers_.count(indices) == 0 ||
        vertices->kind != GL_ARRAY_BUFFER || indices->kind != GL_ELEMENT_ARRAY_BUFFER)
        return;
    // Indices of 16 bits name at most 65,536 vertices.
    vertex_count = static_cast<int32_t>(std::min<int64_t>(
        {vertex_count, static_cast<int64_t>(vertices->memory.size() / sizeof(Vertex)), 65536}));
    // Each triangle takes 6 bytes: 3 indices of 2 bytes each.
    triangle_count = static_cast<int32_t>(
        std::min<int64_t>(triangle_count, static_cast<int64_t>(indices->memory.size() / 6)));
    if (vertex_count <= 0 || triangle_count <= 0) return;
    // A target cannot be read while it is drawn into.
    if (texture_ != nullptr && texture_ == target_) return;
    const auto* vertex = reinterpret_cast<const Vertex*>(vertices->memory.data());
    const auto* index = reinterpret_cast<const uint16_t*>(indices->memory.data());

    // The plain programs with the driver's own sampling wherever they draw the same
    // picture: untextured, or modulated with one way of sampling for the whole draw.
    const Program* program = &standard_;
    GLuint sampler = 0;
    if (texture_ == nullptr) {
        program = &plain_colour_;
    } else if (draw_mode_ == 1 && matrix_[12] == 0 && matrix_[13] == 0 && matrix_[14] == 0 &&
               matrix_[15] == 1) {
        const Sampling sampling =
            smooth_ ? sampling_of(vertex, vertex_count, index, triangle_count, *texture_)
                    : Sampling::kNearest;
        if (sampling != Sampling::kMixed) {
            program = &plain_textured_;
            // samplers_ is indexed first by filtering (1 for bilinear) and then by the address
            // mode.
            sampler = samplers_[sampling == Sampling::kBilinear ? 1 : 0][address_];
        }
    }
    // Plain textured squares go as point sprites.
    if (program == &plain_textured_ &&
        as_point_sprites(vertex, vertex_count, index, triangle_count, draw_points_)) {
        // The open batch is sent when the program, the sampler or the 65,536-point limit would
        // differ from what it holds.
        if ((!batch_indices_.empty() || !batch_points_.empty()) &&
            (batch_program_ != &point_sprite_ || sampler != batch_sampler_ ||
             batch_points_.size() + draw_points_.size() > 65536))
            flush();
        batch_program_ = &point_sprite_;
        batch_sampler_ = sampler;
        batch_points_.insert(batch_points_.end(), draw_points_.begin(), draw_points_.end());
        return;
    }
    // A batch holds at most 65,536 vertices (16-bit indices) and 2^20 indices (one
    // draw of the core's largest index buffer).
    if ((!batch_indices_.empty() || !batch_points_.empty()) &&
        (program != batch_program_ || sampler != batch_sampler_ ||
         batch_vertices_.size() + static_cast<size_t>(vertex_count) > 65536 ||
         batch_indices_.size() + 3 * static_cast<size_t>(triangle_count) > (size_t{1} << 20)))
        flush();
    batch_program_ = program;
    batch_sampler_ = sampler;

    // Triangles naming vertices past the count are left out.
    const size_t base = batch_vertices_.size();
    const size_t first_index = batch_indices_.size();
    for (int32_t t = 0; t < triangle_count; ++t) {
        const uint16_t* tri = index + 3 * t;
        if (tri[0] >= vertex_count || tri[1] >= vertex_count || tri[2] >= vertex_count) continue;
        for (int k = 0; k < 3; ++k) batch_indices_.push_back(static_cast<uint16_t>(base + tri[k]));
    }
    // All vertex_count vertices are copied, even unused ones, so that base + original index stays
    // correct. Nothing is copied when every triangle was left out.
    if (batch_indices_.size() != first_index)
        batch_vertices_.insert(batch_vertices_.end(), vertex, vertex + vertex_count);
}

// How the triangles sample the texture: a texel a pixel along the axes (or the
// axes swapped) is sampled unfiltered, any other mapping bilinearly; kMixed when
// the draw holds both, which the standard program decides pixel by pixel.
Renderer::Sampling Renderer::sampling_of(const Vertex* vertices, int32_t vertex_count,
                                         const uint16_t* indices, int32_t triangle_count,
                                         const Texture& texture) const {
    // Only the affine part of the matrix is used, since draw_indexed admits only matrices whose
    // bottom row is 0 0 0 1.
    const float* m = matrix_;
    const double w = texture.width, h = texture.height;
    auto near = [](double value, double target) { return std::fabs(value - target) < 1e-3; };
    auto one = [&](double value) { return near(std::fabs(value), 1.0); };
    bool unit_seen = false, scaled_seen = false;
    for (int32_t t = 0; t < triangle_count; ++t) {
        const uint16_t* tri = indices + 3 * t;
        if (tri[0] >= vertex_count || tri[1] >= vertex_count || tri[2] >= vertex_count) continue;
        double x[3], y[3], s[3], u[3];
        for (int k = 0; k < 3; ++k) {
            const Vertex& v = vertices[tri[k]];
            x[k] = m[0] * v.x + m[1] * v.y + m[2] * v.z + m[3];
            y[k] = m[4] * v.x + m[5] * v.y + m[6] * v.z + m[7];
            s[k] = v.u * w;
            u[k] = v.v * h;
        }
        const double e1x = x[1] - x[0], e1y = y[1] - y[0], e2x = x[2] - x[0], e2y = y[2] - y[0];
        const double det = e1x * e2y - e2x * e1y;
        // Written as a negated comparison so that a NaN determinant is skipped as well.
        if (!(std::fabs(det) > 1e-12)) continue;  // covers no pixel
        const double ds1 = s[1] - s[0], ds2 = s[2] - s[0], dt1 = u[1] - u[0], dt2 = u[2] - u[0];
        // These are texel steps per screen pixel, found by inverting the edge vectors. Take screen
        // (0,0), (10,0), (0,10) with texels 0, 10 and 0 along s and 0, 0 and 10 along t. The
        // determinant is 100, dsdx and dtdy are 1, and the cross terms are 0, so the triangle is
        // unit.
        const double dsdx = (ds1 * e2y - ds2 * e1y) / det, dsdy = (ds2 * e1x - ds1 * e2x) / det;
        const double dtdx = (dt1 * e2y - dt2 * e1y) / det, dtdy = (dt2 * e1x - dt1 * e2x) / det;
        // Magnitudes are compared, so mirrored or 90-degree-turned mappings also count as unit. A
        // texture shown at twice its size gives 0.5 and counts as scaled.
        const bool unit = (one(dsdx) && one(dtdy) && near(dsdy, 0) && near(dtdx, 0)) ||
                          (one(dsdy) && one(dtdx) && near(dsdx, 0) && near(dtdy, 0));
        (unit ? unit_seen : scaled_seen) = true;
        if (unit_seen && scaled_seen) return Sampling::kMixed;
    }
    // A draw whose triangles all cover no pixel reports kNearest.
    return scaled_seen ? Sampling::kBilinear : Sampling::kNearest;
}

// The pixels the software renderer lights: along the longer axis from the first
// vertex's pixel (included) to the second's (excluded), a point's pixel being the
// first whose centre is not below it whichever way the line runs; each drawn as a
// point.
void Renderer::draw_line(const Vertex* from, const Vertex* to) {
    if (!ready_ || from == nullptr || to == nullptr) return;
    // Batched triangles are sent first, so the line lands on top of what was drawn before it.
    flush();
    if (target_ == nullptr) take_screen(false);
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
        // A point at or behind the eye, or with a NaN w, drops the whole line.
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
    // The bounds are one pixel wider than the clip, so a segment ending just outside still reaches
    // the edge pixels. The exact pixel clip happens in the loop below.
    const double bounds[4] = {clip_x0_ - 1.0, clip_x1_ + 1.0, clip_y0_ - 1.0, clip_y1_ + 1.0};
    if (!backend::clip_segment(a.x, a.y, dx, dy, bounds, f0, f1)) return;
    const double x0 = a.x + f0 * dx, y0 = a.y + f0 * dy, x1 = a.x + f1 * dx, y1 = a.y + f1 * dy;
    float c0[4], c1[4];
    for (int c = 0; c < 4; ++c) {
        // Channel c is byte c of the colour. Each channel is carried to the clipped ends by the
        // same fractions f0 and f1.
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
        // Take x from 2.3 to 5.7: first is ceil(1.8) = 2 and last is ceil(5.2) - 1 = 5, so pixels
        // 2 to 5 are lit. From 5.7 to 2.3 the other branch gives pixels 3 to 6.
        first = to_index(std::ceil(start - 0.5));
        last = to_index(std::ceil(end - 0.5)) - 1;
    } else {
        first = to_index(std::ceil(end - 0.5)) + 1;
        last = to_index(std::ceil(start - 0.5));
    }
    // Only the major axis is clamped to the clip here. The minor axis is checked pixel by pixel.
    first = std::max<int64_t>(first, x_major ? clip_x0_ : clip_y0_);
    last = std::min<int64_t>(last, (x_major ? clip_x1_ : clip_y1_) - 1);
    constexpr int64_t capacity = 65536;
    if (last < first) return;
    // A single line lights at most 65,536 pixels.
    last = std::min(last, first + capacity - 1);
    std::vector<Vertex> points;
    points.reserve(static_cast<size_t>(last - first + 1));
    for (int64_t i = first; i <= last; ++i) {
        // f is measured at the pixel centre along the clipped line, 0 at x0 and 1 at x1. It places
        // the minor coordinate as well as the colour and depth.
        const double f = (static_cast<double>(i) + 0.5 - start) / d_major;
        const double minor = std::floor(minor_start + f * d_minor);
        const double px = x_major ? static_cast<double>(i) : minor;
        const double py = x_major ? minor : static_cast<double>(i);
        if (px < clip_x0_ || px >= clip_x1_ || py < clip_y0_ || py >= clip_y1_) continue;
        uint32_t colour = 0;
        for (int c = 0; c < 4; ++c) {
            float v = c0[c] + static_cast<float>(f) * (c1[c] - c0[c]);
            v = std::clamp(v, 0.0f, 255.0f);
            // Adding 0.5 rounds to the nearest value: 127.6 becomes 128.
            colour |= static_cast<uint32_t>(static_cast<int32_t>(v + 0.5f)) << (8 * c);
        }
        const float z = std::clamp(z0 + static_cast<float>(f) * (z1 - z0), 0.0f, 1.0f);
        // Points are placed at pixel centres.
        points.push_back(
            Vertex{static_cast<float>(px + 0.5), static_cast<float>(py + 0.5), z, colour, 0, 0});
    }
    if (points.empty()) return;
    // The points are already pixels of the target: no transform, no viewport move,
    // depth already 0..1.
    float saved[16];
    // Only use_program reads these members. Restoring them right after its uniforms are uploaded
    // leaves later draws unaffected.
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
    upload_vertices(points.data(), points.size());
    // The standard program draws these points untextured, one vertex per lit pixel.
    glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(points.size()));
    ++draws_;
}

void Renderer::clear(uint32_t colour, uint32_t transparency) {
    // An empty clip rectangle clears nothing.
    if (!ready_ || clip_x0_ >= clip_x1_ || clip_y0_ >= clip_y1_) return;
    flush();
    if (target_ == nullptr)
        take_screen(clip_x0_ == 0 && clip_y0_ == 0 && clip_x1_ == screen_.width &&
                    clip_y1_ == screen_.height);
    // The screen is always cleared opaque. A target gets 255 minus the transparency: 64 gives
    // alpha 191.
    const uint32_t alpha = target_ == nullptr ? 255u : 255u - std::min(transparency, 255u);
    glClearColor(static_cast<float>((colour >> 16) & 255u) / 255.0f,
                 static_cast<float>((colour >> 8) & 255u) / 255.0f,
                 static_cast<float>(colour & 255u) / 255.0f, static_cast<float>(alpha) / 255.0f);
    glClearDepth(1.0);
    // glClear honours the depth mask, so writing must be on for the depth clear. It is then set
    // back to what depth_test_ needs.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | (target()->depth != 0 ? GL_DEPTH_BUFFER_BIT : 0));
    glDepthMask(depth_test_ ? GL_TRUE : GL_FALSE);
}

void Renderer::draw_shaded(Bitmap* bitmap, const Vertex* corners) {
    if (!ready_ || bitmap == nullptr || corners == nullptr) return;
    flush();
    Texture* texture = known_texture(bitmap->hw.renderer_data);
    // A texture that is unknown or is the current target draws nothing.
    if (texture == nullptr || texture == target_) return;
    if (target_ == nullptr) take_screen(false);
    const Program* program = &standard_;
    bool custom = false;
    if (shader_ != nullptr) {
        // A custom shader that fails to compile falls back to the standard program.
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
        // The axis is the unit direction of the top edge. Corners (0, 0) to (3, 4) give (0.6,
        // 0.8), and a zero-length edge gives (1, 0).
        glUniform2f(program->axis, length > 0 ? static_cast<float>(ax / length) : 1.0f,
                    length > 0 ? static_cast<float>(ay / length) : 0.0f);
    }
    if (program->has_normals >= 0) glUniform1i(program->has_normals, texture1_ != nullptr);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, texture1_ != nullptr ? texture1_->id : 0);
    // Unit 1 carries texture1_, the normal map, always sampled linearly. Custom shaders also get
    // linear sampling on unit 0.
    glBindSampler(1, linear_sampler_);
    if (custom) glBindSampler(0, linear_sampler_);
    upload_vertices(corners, 4);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);  // top-left, top-right, bottom-left, bottom-right
    ++draws_;
    // Samplers and unit 1 are unbound, and unit 0 is left active as use_program set it, so later
    // draws find the state draw_indexed's batches expect.
    glBindSampler(0, 0);
    glBindSampler(1, 0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
}

}  // namespace mirvo::gl
