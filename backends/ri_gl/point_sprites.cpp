// Square sprites drawn as points. The software rasteriser under OpenGL spends most
// of a small sprite's time on its two triangles: setting up each, and shading the
// blocks along the shared diagonal once for each triangle. An axis-aligned square
// with one colour, one depth and a texture mapped straight onto it is the same
// picture as a point of that side whose texture coordinates come from the point's
// own coordinates, and a point is one primitive with no inner edge. Only squares
// whose every pixel is covered the same way go as points: no edge through a pixel
// centre, the centre on the target (a point whose centre is off the target is
// dropped whole), and no larger than the driver's largest point.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "renderer.h"

namespace mirvo::gl {

namespace {

// A pixel centre lies within this of an edge at .5: such a square's edge pixels may
// be decided differently for a point than for two triangles.
constexpr double kCentreMargin = 1.0 / 64.0;

bool clear_of_centres(double edge) {
    const double fraction = edge - std::floor(edge);
    return std::fabs(fraction - 0.5) > kCentreMargin;
}

bool close(double a, double b) {
    return std::fabs(a - b) <= 1e-6 * std::max({1.0, std::fabs(a), std::fabs(b)});
}

}  // namespace

bool Renderer::as_point_sprites(const Vertex* vertices, int32_t vertex_count,
                                const uint16_t* indices, int32_t triangle_count,
                                std::vector<PointSprite>& out) const {
    out.clear();
    if (triangle_count % 2 != 0) return false;
    const float* m = matrix_;
    const Texture* drawn = target_ != nullptr ? target_ : &screen_;
    for (int32_t t = 0; t < triangle_count; t += 2) {
        const uint16_t* first = indices + 3 * t;
        const uint16_t* second = first + 3;
        // The core's quads: (a, b, c) and (b, c, d), sharing the diagonal b-c.
        if (second[0] != first[1] || second[1] != first[2]) return false;
        const uint16_t corner[4] = {first[0], first[1], first[2], second[2]};
        double x[4], y[4], z[4];
        for (int k = 0; k < 4; ++k) {
            if (corner[k] >= vertex_count) return false;
            const Vertex& v = vertices[corner[k]];
            x[k] = m[0] * v.x + m[1] * v.y + m[2] * v.z + m[3];
            y[k] = m[4] * v.x + m[5] * v.y + m[6] * v.z + m[7];
            z[k] = m[8] * v.x + m[9] * v.y + m[10] * v.z + m[11];
        }
        const Vertex& top_left_guess = vertices[corner[0]];
        for (int k = 1; k < 4; ++k) {
            const Vertex& v = vertices[corner[k]];
            if (v.colour != top_left_guess.colour || !close(z[k], z[0])) return false;
        }
        const double left = std::min({x[0], x[1], x[2], x[3]});
        const double right = std::max({x[0], x[1], x[2], x[3]});
        const double top = std::min({y[0], y[1], y[2], y[3]});
        const double bottom = std::max({y[0], y[1], y[2], y[3]});
        const double side = right - left;
        if (!(side >= 1.0) || side > largest_point_ || !close(bottom - top, side)) return false;
        // Each vertex on a corner of its own, the diagonal's ends opposite: the two
        // triangles then cover exactly the square.
        // Places: 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right.
        int at[4] = {-1, -1, -1, -1};  // the vertex at each place
        int place_of[4] = {};
        for (int k = 0; k < 4; ++k) {
            const bool is_left = x[k] == left, is_right = x[k] == right;
            const bool is_top = y[k] == top, is_bottom = y[k] == bottom;
            if (is_left == is_right || is_top == is_bottom) return false;
            const int place = (is_right ? 1 : 0) + (is_bottom ? 2 : 0);
            if (at[place] >= 0) return false;
            at[place] = k;
            place_of[k] = place;
        }
        if (place_of[1] + place_of[2] != 3) return false;  // b-c is not a diagonal
        for (double edge : {left, right, top, bottom})
            if (!clear_of_centres(edge)) return false;
        const double centre_x = (left + right) / 2, centre_y = (top + bottom) / 2;
        const double on_target_x = centre_x + viewport_x_, on_target_y = centre_y + viewport_y_;
        if (!(on_target_x > 0 && on_target_x < drawn->width && on_target_y > 0 &&
              on_target_y < drawn->height))
            return false;
        // The texture coordinates change evenly over the square.
        const Vertex& tl = vertices[corner[at[0]]];
        const Vertex& tr = vertices[corner[at[1]]];
        const Vertex& bl = vertices[corner[at[2]]];
        const Vertex& br = vertices[corner[at[3]]];
        if (!close(static_cast<double>(br.u), static_cast<double>(tr.u) + bl.u - tl.u) ||
            !close(static_cast<double>(br.v), static_cast<double>(tr.v) + bl.v - tl.v))
            return false;
        out.push_back(PointSprite{static_cast<float>(centre_x), static_cast<float>(centre_y),
                                  static_cast<float>(z[0]), static_cast<float>(side),
                                  tl.colour, tl.u, tl.v, tr.u - tl.u, tr.v - tl.v, bl.u - tl.u,
                                  bl.v - tl.v});
    }
    return !out.empty();
}

void Renderer::flush_point_sprites() {
    use_program(point_sprite_, texture_, true);
    if (batch_sampler_ != 0) glBindSampler(0, batch_sampler_);
    glBindBuffer(GL_ARRAY_BUFFER, stream_vertices_);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(batch_points_.size() * sizeof(PointSprite)),
                 batch_points_.data(), GL_STREAM_DRAW);
    for (GLuint attribute = 0; attribute < 4; ++attribute) glEnableVertexAttribArray(attribute);
    const auto stride = static_cast<GLsizei>(sizeof(PointSprite));
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(PointSprite, x)));
    glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const void*>(offsetof(PointSprite, colour)));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(PointSprite, u)));
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(PointSprite, across_u)));
    // Only this program sets the point's side; lines are drawn as points of one pixel.
    glEnable(GL_PROGRAM_POINT_SIZE);
    glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(batch_points_.size()));
    glDisable(GL_PROGRAM_POINT_SIZE);
    glDisableVertexAttribArray(3);
    if (batch_sampler_ != 0) glBindSampler(0, 0);
    ++draws_;
    batch_points_.clear();
}

}  // namespace mirvo::gl
