// Deferred drawing: primitives recorded for one target in drawing order, binned by
// bands of rows, then drawn band by band, each band by one thread.
#pragma once

#include <cstdint>
#include <vector>

#include "kernels.h"
#include "surface.h"

namespace mirvo::soft {

constexpr int32_t kBandHeight = 64;

// Positions are fixed point with 8 bits of fraction; pixel centres sit at +128.
constexpr int32_t kSubpixelBits = 8;
constexpr int32_t kSubpixels = 1 << kSubpixelBits;

// A polygon is a triangle, or a convex quad of two triangles whose attributes are
// one plane (a rotated sprite): one span a row instead of two.
enum class PrimKind : uint8_t { kRect, kPolygon, kLine, kClear };

enum PrimFlags : uint8_t {
    kTextured = 1,
    kBilinear = 2,
    kGouraud = 4,  // colours vary over the primitive
    kDepthTest = 8,
    kUnitScale = 16,  // a rectangle whose texels map 1:1 onto pixels, unflipped
};

// An attribute over the target: its value at the centre of pixel (x, y) is
// c + dx * x + dy * y.
struct Plane {
    double c = 0, dx = 0, dy = 0;
    double at(int32_t x, int32_t y) const { return c + dx * x + dy * y; }
};

struct Prim {
    PrimKind kind;
    uint8_t blend;
    uint8_t draw_mode;
    uint8_t address;
    uint8_t flags;
    // The pixels it may touch, already inside the clip rectangle: [x0, x1) x [y0, y1).
    int32_t x0, y0, x1, y1;
    uint32_t colour;  // the flat colour; for kClear the clear colour
    uint32_t extra;   // polygons and lines: their entry in Batch::polygons or lines
    const Texture* texture;
    Plane s, t;  // texel coordinates (u times the texture width, v times its height)
    Plane z;     // depth, 0 nearest to 1 farthest
};

// Pixel (px, py) is inside an edge when a * px + b * py + k > bias (the bias takes
// in pixels on a top or left edge exactly).
struct Edge {
    int64_t a, b, k, bias;
};

struct PolygonData {
    Edge edges[4];
    int32_t edge_count;  // 3 or 4
    Plane colour[4];     // channel values 0 to 255, bytes B, G, R, A; with kGouraud
};

struct LineData {
    double x0, y0, x1, y1;  // pixel coordinates, already inside the guard band
    float colour0[4], colour1[4];
    float z0, z1;
    uint32_t colour;  // colour0 rounded to bytes: the colour of a line of one colour
};

// The primitives waiting for one target, and the references that keep their
// textures alive until they are drawn.
struct Batch {
    std::vector<Prim> prims;
    std::vector<PolygonData> polygons;
    std::vector<LineData> lines;
    std::vector<std::vector<uint32_t>> bins;  // per band, indices into prims
    std::vector<Texture*> held;
    int64_t pixel_estimate = 0;  // area of the primitives, to decide on threading

    bool empty() const { return prims.empty(); }
    // Appends a primitive and files it under the bands its rows cross.
    void add(const Prim& prim);
    // Forgets the primitives, keeping the storage; `bands` bins for the next target.
    void clear(int32_t bands);
};

// Draws the primitives of `batch` that cross band `band` of `target`.
void draw_band(const Batch& batch, int32_t band, Surface& target, const Kernels& kernels);

}  // namespace mirvo::soft
