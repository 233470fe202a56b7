// Drawing one band of rows: spans of rectangles and polygons, lines and clears,
// shaded a chunk of pixels at a time through the pixel kernels.
#include "raster.h"

#include <algorithm>
#include <cmath>

namespace mirvo::soft {

namespace {

constexpr int32_t kChunk = 64;

struct Scratch {
    alignas(64) uint32_t source[kChunk];
    alignas(64) uint32_t texels[kChunk];
    alignas(64) uint32_t colours[kChunk];
    uint32_t filled_colour = 0;
    bool filled = false;  // `source` holds filled_colour in every entry
};

int64_t floor_div(int64_t a, int64_t b) {  // b > 0
    int64_t q = a / b;
    if (a % b != 0 && a < 0) --q;
    return q;
}

// The source colours of `n` pixels from (x, y): texture and vertex colour combined.
// Returns where they are, which is the texture itself for a 1:1 rectangle.
const uint32_t* source_colours(const Prim& p, const PolygonData* polygon, const Kernels& kernels,
                               int32_t x, int32_t y, int32_t n, Scratch& scratch) {
    const bool gouraud = (p.flags & kGouraud) != 0 && polygon != nullptr;
    if (gouraud) {
        float start[4], step[4];
        for (int c = 0; c < 4; ++c) {
            start[c] = static_cast<float>(polygon->colour[c].at(x, y));
            step[c] = static_cast<float>(polygon->colour[c].dx);
        }
        kernels.shade(scratch.colours, start, step, 0, n);
        scratch.filled = false;
    }
    if ((p.flags & kTextured) == 0) {
        if (gouraud) return scratch.colours;
        if (!scratch.filled || scratch.filled_colour != p.colour) {
            std::fill_n(scratch.source, kChunk, p.colour);
            scratch.filled_colour = p.colour;
            scratch.filled = true;
        }
        return scratch.source;
    }

    const TextureView view = p.texture->surface.view();
    const double s = p.s.at(x, y);
    const double t = p.t.at(x, y);
    const uint32_t* texels = nullptr;
    if ((p.flags & kUnitScale) != 0 && s >= 0 && t >= 0 && s < view.width && t < view.height) {
        const int32_t column = static_cast<int32_t>(s);
        const int32_t row = static_cast<int32_t>(t);
        if (column + n <= view.width)
            texels = view.pixels + static_cast<size_t>(row) * view.width + column;
    }
    if (texels == nullptr) {
        const auto sample =
            (p.flags & kBilinear) != 0 ? kernels.sample_bilinear : kernels.sample_nearest;
        sample(scratch.texels, view, static_cast<float>(s), static_cast<float>(t),
               static_cast<float>(p.s.dx), static_cast<float>(p.t.dx), 0, n, p.address);
        texels = scratch.texels;
    }
    scratch.filled = false;
    if (gouraud) {
        kernels.combine_each(scratch.source, texels, scratch.colours, n, p.draw_mode);
        return scratch.source;
    }
    if (p.colour == 0xFFFFFFFFu && p.draw_mode <= 1) return texels;
    kernels.combine_flat(scratch.source, texels, n, p.colour, p.draw_mode);
    return scratch.source;
}

// Blends the pixels that pass the depth test, storing their depth.
void blend_depth_tested(const Prim& p, Surface& target, const Kernels& kernels, int32_t x,
                        int32_t y, int32_t n, const uint32_t* source) {
    float* depth = target.depth_row(y) + x;
    uint32_t* dst = target.row(y) + x;
    const float z0 = static_cast<float>(p.z.at(x, y));
    const float dz = static_cast<float>(p.z.dx);
    int32_t run = -1;
    for (int32_t i = 0; i <= n; ++i) {
        bool pass = false;
        if (i < n) {
            float z = z0 + static_cast<float>(i) * dz;
            z = z > 0.0f ? (z < 1.0f ? z : 1.0f) : 0.0f;
            if (z <= depth[i]) {
                depth[i] = z;
                pass = true;
            }
        }
        if (pass && run < 0) run = i;
        if (!pass && run >= 0) {
            kernels.blend(dst + run, source + run, i - run, p.blend);
            run = -1;
        }
    }
}

void shade_span(const Prim& p, const PolygonData* polygon, Surface& target, const Kernels& kernels,
                int32_t y, int32_t xa, int32_t xb, Scratch& scratch) {
    if (xa >= xb) return;
    const bool depth_test = (p.flags & kDepthTest) != 0;
    const bool flat = (p.flags & (kTextured | kGouraud)) == 0;
    if (flat && !depth_test) {
        kernels.blend_colour_rect(target.row(y) + xa, 0, p.colour, xb - xa, 1, p.blend);
        return;
    }
    for (int32_t x = xa; x < xb; x += kChunk) {
        const int32_t n = std::min(kChunk, xb - x);
        const uint32_t* source = source_colours(p, polygon, kernels, x, y, n, scratch);
        if (depth_test)
            blend_depth_tested(p, target, kernels, x, y, n, source);
        else
            kernels.blend(target.row(y) + x, source, n, p.blend);
    }
}

// A texture drawn 1:1 (most sprites): whole rows of texels straight from the texture.
bool draw_unit_rect(const Prim& p, Surface& target, const Kernels& kernels, int32_t ya, int32_t yb,
                    Scratch& scratch) {
    if ((p.flags & (kTextured | kUnitScale | kDepthTest)) != (kTextured | kUnitScale)) return false;
    const TextureView view = p.texture->surface.view();
    const double s = std::floor(p.s.at(p.x0, ya)), t = std::floor(p.t.at(p.x0, ya));
    const int32_t n = p.x1 - p.x0;
    if (!(s >= 0 && t >= 0 && s + n <= view.width && t + (yb - ya) <= view.height)) return false;
    const uint32_t* texels =
        view.pixels + static_cast<size_t>(t) * view.width + static_cast<size_t>(s);
    if (p.colour == 0xFFFFFFFFu && p.draw_mode <= 1) {
        kernels.blend_rect(target.row(ya) + p.x0, target.width, texels, view.width, n, yb - ya,
                           p.blend);
        return true;
    }
    for (int32_t y = ya; y < yb; ++y, texels += view.width) {
        uint32_t* dst = target.row(y) + p.x0;
        for (int32_t x = 0; x < n; x += kChunk) {
            const int32_t count = std::min(kChunk, n - x);
            kernels.combine_flat(scratch.source, texels + x, count, p.colour, p.draw_mode);
            kernels.blend(dst + x, scratch.source, count, p.blend);
        }
    }
    scratch.filled = false;
    return true;
}

void draw_rect(const Prim& p, Surface& target, const Kernels& kernels, int32_t ya, int32_t yb,
               Scratch& scratch) {
    if ((p.flags & (kTextured | kGouraud | kDepthTest)) == 0) {  // one colour: no shading
        kernels.blend_colour_rect(target.row(ya) + p.x0, target.width, p.colour, p.x1 - p.x0,
                                  yb - ya, p.blend);
        return;
    }
    if (draw_unit_rect(p, target, kernels, ya, yb, scratch)) return;
    for (int32_t y = ya; y < yb; ++y)
        shade_span(p, nullptr, target, kernels, y, p.x0, p.x1, scratch);
}

// Where a slanted edge crosses row after row: floor((bias - k) / |a|) with k = b * y + k0
// (the edge at pixel (px, y) being a * px + k), kept as a quotient and a remainder
// that step exactly from one row to the next, with no division a row.
class EdgeCrossing {
  public:
    EdgeCrossing() = default;
    EdgeCrossing(const Edge& e, int32_t y) : divisor_(e.a > 0 ? e.a : -e.a) {
        const int64_t numerator = e.bias - (e.b * y + e.k);
        quotient_ = floor_div(numerator, divisor_);
        remainder_ = numerator - quotient_ * divisor_;
        quotient_step_ = floor_div(-e.b, divisor_);
        remainder_step_ = -e.b - quotient_step_ * divisor_;
    }
    int64_t quotient() const { return quotient_; }
    void next_row() {
        quotient_ += quotient_step_;
        remainder_ += remainder_step_;
        if (remainder_ >= divisor_) {
            remainder_ -= divisor_;
            ++quotient_;
        }
    }

  private:
    int64_t divisor_ = 1, quotient_ = 0, remainder_ = 0, quotient_step_ = 0, remainder_step_ = 0;
};

void draw_polygon(const Prim& p, const PolygonData& polygon, Surface& target,
                  const Kernels& kernels, int32_t ya, int32_t yb, Scratch& scratch) {
    // A pixel is right of an edge with a > 0 from floor((bias - k) / a) + 1 on, and
    // left of one with a < 0 below ceil((k - bias) / -a) = -floor((bias - k) / -a).
    EdgeCrossing crossings[4];
    for (int32_t i = 0; i < polygon.edge_count; ++i)
        if (polygon.edges[i].a != 0) crossings[i] = EdgeCrossing(polygon.edges[i], ya);
    for (int32_t y = ya; y < yb; ++y) {
        int64_t lo = p.x0, hi = p.x1;
        for (int32_t i = 0; i < polygon.edge_count; ++i) {
            const Edge& e = polygon.edges[i];
            if (e.a > 0) {
                lo = std::max(lo, crossings[i].quotient() + 1);
                crossings[i].next_row();
            } else if (e.a < 0) {
                hi = std::min(hi, -crossings[i].quotient());
                crossings[i].next_row();
            } else if (e.b * y + e.k <= e.bias) {
                hi = lo;
            }
        }
        if (lo < hi)
            shade_span(p, &polygon, target, kernels, y, static_cast<int32_t>(lo),
                       static_cast<int32_t>(hi), scratch);
    }
}

// floor() for a value well inside the integer range (here, inside the guard band):
// truncation, one down for negative fractions.
inline int64_t floor_to_int(double value) {
    const auto truncated = static_cast<int64_t>(value);
    return truncated - (static_cast<double>(truncated) > value ? 1 : 0);
}

// A coordinate as a pixel index, kept far from the limits of the integer type.
int64_t to_index(double value) {
    constexpr double kLimit = 1e9;
    if (!(value > -kLimit)) return static_cast<int64_t>(-kLimit);
    if (value > kLimit) return static_cast<int64_t>(kLimit);
    return static_cast<int64_t>(value);
}

void plot(const Prim& p, const LineData& line, Surface& target, const Kernels& kernels, int32_t x,
          int32_t y, double f) {
    float channel[4];
    for (int c = 0; c < 4; ++c)
        channel[c] = line.colour0[c] + static_cast<float>(f) * (line.colour1[c] - line.colour0[c]);
    uint32_t colour;
    const float zero[4] = {0, 0, 0, 0};
    kernels.shade(&colour, channel, zero, 0, 1);
    if ((p.flags & kDepthTest) != 0) {
        float z = line.z0 + static_cast<float>(f) * (line.z1 - line.z0);
        z = z > 0.0f ? (z < 1.0f ? z : 1.0f) : 0.0f;
        float& stored = target.depth_row(y)[x];
        if (!(z <= stored)) return;
        stored = z;
    }
    kernels.blend(target.row(y) + x, &colour, 1, p.blend);
}

// The minor coordinate of a line, pixel after pixel along the major axis, stepped in
// 32.32 fixed point instead of worked out with a division a pixel. The reference is
// floor(minor_start + f * d_minor) with f = (i + 0.5 - start) / d_major, in doubles;
// the stepped value stays within 2^-16 of it (the stepping error grows by under
// 2^-31 a pixel, and a clipped line crosses at most kMaxSide + 2 pixels), so wherever
// the stepped value lies further than that from a whole number both floor alike.
// Closer to one, the pixel is worked out the reference way.
class MinorStepper {
  public:
    MinorStepper(double minor_start, double start, double d_major, double d_minor, int64_t first)
        : minor_start_(minor_start), start_(start), d_major_(d_major), d_minor_(d_minor) {
        const double value = reference(first);
        value_ = static_cast<int64_t>(value * kOne);
        step_ = static_cast<int64_t>(d_minor / d_major * kOne);
    }
    // The minor coordinate of pixel i, for i = first, first + 1, ... in turn.
    int64_t next(int64_t i) {
        const int64_t value = value_;
        value_ += step_;
        // Within kNear of a whole number (either side): the reference decides.
        if (static_cast<uint32_t>(static_cast<uint32_t>(value) + kNear) < 2 * kNear)
            return floor_to_int(reference(i));
        return value >> 32;
    }

  private:
    static constexpr double kOne = 4294967296.0;
    static constexpr uint32_t kNear = 1u << 16;  // 2^-16 of a pixel
    double reference(int64_t i) const {
        const double f = (static_cast<double>(i) + 0.5 - start_) / d_major_;
        return minor_start_ + f * d_minor_;
    }
    double minor_start_, start_, d_major_, d_minor_;
    int64_t value_ = 0, step_ = 0;
};

// A one-pixel line: along its longer axis the pixels from the start's (included) to
// the end's (excluded), a point's pixel there being the first whose centre is not
// below it (ceil(p - 0.5)) whichever way the line runs. Lines joined end to end
// share no pixel, and a closed outline lights each corner once.
void draw_line(const Prim& p, const LineData& line, Surface& target, const Kernels& kernels,
               int32_t ya, int32_t yb) {
    const double dx = line.x1 - line.x0, dy = line.y1 - line.y0;
    const bool x_major = std::fabs(dx) >= std::fabs(dy);
    const double d_major = x_major ? dx : dy, d_minor = x_major ? dy : dx;
    const double start = x_major ? line.x0 : line.y0, end = x_major ? line.x1 : line.y1;
    const double minor_start = x_major ? line.y0 : line.x0;
    if (d_major == 0) return;

    int64_t first, last;  // along the major axis, inclusive
    if (d_major > 0) {
        first = to_index(std::ceil(start - 0.5));
        last = to_index(std::ceil(end - 0.5)) - 1;
    } else {
        first = to_index(std::ceil(end - 0.5)) + 1;
        last = to_index(std::ceil(start - 0.5));
    }
    if (x_major) {
        first = std::max<int64_t>(first, p.x0);
        last = std::min<int64_t>(last, p.x1 - 1);
        // Only the columns whose row can fall in this band.
        if (d_minor != 0) {
            const double xa = line.x0 + (ya - line.y0) / d_minor * dx;
            const double xb = line.x0 + (yb - line.y0) / d_minor * dx;
            first = std::max(first, to_index(std::floor(std::min(xa, xb) - 0.5)) - 1);
            last = std::min(last, to_index(std::ceil(std::max(xa, xb) - 0.5)) + 1);
        }
    } else {
        first = std::max<int64_t>(first, ya);
        last = std::min<int64_t>(last, yb - 1);
    }
    if (first > last) return;
    // The range of the minor coordinate that is drawn.
    const int64_t minor_low = x_major ? ya : p.x0, minor_high = x_major ? yb : p.x1;

    // Lines with a colour changing along them, or depth tested, go pixel by pixel.
    const bool flat =
        (p.flags & kDepthTest) == 0 && std::equal(line.colour0, line.colour0 + 4, line.colour1);
    if (!flat) {
        for (int64_t i = first; i <= last; ++i) {
            const double f = (static_cast<double>(i) + 0.5 - start) / d_major;
            const int64_t minor = floor_to_int(minor_start + f * d_minor);
            if (minor < minor_low || minor >= minor_high) continue;
            const auto major = static_cast<int32_t>(i);
            const auto other = static_cast<int32_t>(minor);
            plot(p, line, target, kernels, x_major ? major : other, x_major ? other : major, f);
        }
        return;
    }
    const uint32_t colour = line.colour;
    // An opaque colour over straight alpha, or a copy, is stored as it is (what the
    // kernel does too).
    const bool stored = p.blend == 3 || (p.blend == 0 && colour >> 24 == 255);
    if ((p.blend == 0 || p.blend == 1) && colour >> 24 == 0) return;  // changes nothing

    // Horizontal and vertical lines: one run of pixels.
    if (d_minor == 0) {
        const int64_t minor = floor_to_int(minor_start);
        if (minor < minor_low || minor >= minor_high) return;
        const auto length = static_cast<int32_t>(last - first + 1);
        if (x_major)
            kernels.blend_colour_rect(target.row(static_cast<int32_t>(minor)) + first, 0, colour,
                                      length, 1, p.blend);
        else
            kernels.blend_colour_rect(
                target.row(static_cast<int32_t>(first)) + minor, target.width, colour, 1, length,
                p.blend);
        return;
    }

    MinorStepper stepper(minor_start, start, d_major, d_minor, first);
    if (stored) {
        // Pixel (x, y) at pixels[y * stride + x]; a step along the major axis moves
        // by `major_step`, one along the minor axis by `minor_step`.
        uint32_t* const pixels = target.pixels.data();
        const int64_t stride = target.width;
        const int64_t major_step = x_major ? 1 : stride, minor_step = x_major ? stride : 1;
        for (int64_t i = first; i <= last; ++i) {
            const int64_t minor = stepper.next(i);
            if (minor >= minor_low && minor < minor_high)
                pixels[i * major_step + minor * minor_step] = colour;
        }
        return;
    }
    // Blended: the pixels of a row go to the kernel as one run.
    int32_t run_x = 0, run_y = 0, run_length = 0;
    auto end_run = [&] {
        if (run_length > 0)
            kernels.blend_colour_rect(target.row(run_y) + run_x, 0, colour, run_length, 1, p.blend);
        run_length = 0;
    };
    for (int64_t i = first; i <= last; ++i) {
        const int64_t minor = stepper.next(i);
        if (minor < minor_low || minor >= minor_high) continue;
        const auto x = static_cast<int32_t>(x_major ? i : minor);
        const auto y = static_cast<int32_t>(x_major ? minor : i);
        if (run_length > 0 && y == run_y && x == run_x + run_length) {
            ++run_length;
        } else if (run_length > 0 && y == run_y && x == run_x - 1) {
            run_x = x;  // a line running leftwards
            ++run_length;
        } else {
            end_run();
            run_x = x;
            run_y = y;
            run_length = 1;
        }
    }
    end_run();
}

void draw_clear(const Prim& p, Surface& target, int32_t ya, int32_t yb) {
    for (int32_t y = ya; y < yb; ++y) {
        std::fill(target.row(y) + p.x0, target.row(y) + p.x1, p.colour);
        if (!target.depth.empty())
            std::fill(target.depth_row(y) + p.x0, target.depth_row(y) + p.x1, 1.0f);
    }
}

}  // namespace

void Batch::add(const Prim& prim) {
    const uint32_t index = static_cast<uint32_t>(prims.size());
    prims.push_back(prim);
    const int32_t last_band =
        std::min<int32_t>((prim.y1 - 1) / kBandHeight, static_cast<int32_t>(bins.size()) - 1);
    for (int32_t band = prim.y0 / kBandHeight; band <= last_band; ++band)
        bins[static_cast<size_t>(band)].push_back(index);
    pixel_estimate += static_cast<int64_t>(prim.x1 - prim.x0) * (prim.y1 - prim.y0);
}

void Batch::clear(int32_t bands) {
    prims.clear();
    polygons.clear();
    lines.clear();
    if (bins.size() != static_cast<size_t>(bands)) bins.resize(static_cast<size_t>(bands));
    for (std::vector<uint32_t>& bin : bins) bin.clear();
    pixel_estimate = 0;
}

void draw_band(const Batch& batch, int32_t band, Surface& target, const Kernels& kernels) {
    if (band < 0 || static_cast<size_t>(band) >= batch.bins.size()) return;
    const int32_t band_top = band * kBandHeight;
    const int32_t band_bottom = std::min(band_top + kBandHeight, target.height);
    Scratch scratch;
    const std::vector<uint32_t>& bin = batch.bins[static_cast<size_t>(band)];
    for (size_t k = 0; k < bin.size(); ++k) {
        // The primitives of a band lie far apart in the batch: ask for the next early.
        if (k + 4 < bin.size()) __builtin_prefetch(&batch.prims[bin[k + 4]]);
        const Prim& p = batch.prims[bin[k]];
        const int32_t ya = std::max(p.y0, band_top);
        const int32_t yb = std::min(p.y1, band_bottom);
        if (ya >= yb) continue;
        switch (p.kind) {
            case PrimKind::kRect:
                draw_rect(p, target, kernels, ya, yb, scratch);
                break;
            case PrimKind::kPolygon:
                draw_polygon(p, batch.polygons[p.extra], target, kernels, ya, yb, scratch);
                break;
            case PrimKind::kLine:
                draw_line(p, batch.lines[p.extra], target, kernels, ya, yb);
                break;
            case PrimKind::kClear:
                draw_clear(p, target, ya, yb);
                break;
        }
    }
}

}  // namespace mirvo::soft
