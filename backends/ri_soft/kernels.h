// The pixel kernels: texture sampling, colour combining and blending over a run of
// pixels. One portable version and vectorised ones (SSE2, AVX2, AVX-512) give the same bytes.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace mirvo::soft {

// Pixels and vertex colours are 0xAARRGGBB words (bytes B, G, R, A in memory).
struct TextureView {
    const uint32_t* pixels;  // rows of `width` words, from the top
    int32_t width;
    int32_t height;
};

enum Address : int32_t { kAddressClamp = 0, kAddressRepeat = 1, kAddressMirror = 2 };

// Texture coordinates are in texels (s = u * width); a sampler fills out[i] for i
// from `first` to n - 1 with the texel at (s + i * ds, t + i * dt). Coordinates are clamped to
// +-kCoordinateLimit first (NaN to the low end), so every address stays inside the texture.
constexpr float kCoordinateLimit = 4194304.0f;

// Bilinear sample positions step in 16.16 fixed point: pixel i samples at
// (x + i * dx, y + i * dy) / 65536 texels, texel centres' half already taken off.
// fixed_steps() gives them when every position of the run fits well inside 32 bits;
// otherwise (coordinates far outside the texture, NaN) samplers step in floats.
// Internal linkage: every kernel build has its own copy of the same arithmetic.
struct FixedSteps {
    int32_t x, y, dx, dy;
};

static inline bool fixed_steps(float s, float t, float ds, float dt, int32_t n, FixedSteps& out) {
    constexpr double kOne = 65536.0, kLimit = 1073741824.0;
    const double x = (static_cast<double>(s) - 0.5) * kOne,
                 y = (static_cast<double>(t) - 0.5) * kOne;
    const double dx = static_cast<double>(ds) * kOne, dy = static_cast<double>(dt) * kOne;
    const double last = n > 0 ? n - 1 : 0;
    for (double value : {x, y, x + last * dx, y + last * dy, dx, dy})
        if (!(value > -kLimit && value < kLimit)) return false;
    out.x = static_cast<int32_t>(__builtin_floor(x + 0.5));
    out.y = static_cast<int32_t>(__builtin_floor(y + 0.5));
    out.dx = static_cast<int32_t>(__builtin_floor(dx + 0.5));
    out.dy = static_cast<int32_t>(__builtin_floor(dy + 0.5));
    return true;
}

struct Kernels {
    const char* name;
    // dst[i] = src[i] drawn over dst[i] with a blend mode 0 to 4 (see backends.h).
    void (*blend)(uint32_t* dst, const uint32_t* src, int32_t n, int32_t mode);
    // blend() over `rows` rows of `width` pixels; strides in pixels.
    void (*blend_rect)(uint32_t* dst, int32_t dst_stride, const uint32_t* src, int32_t src_stride,
                       int32_t width, int32_t rows, int32_t mode);
    // blend_rect() with `colour` in every source pixel.
    void (*blend_colour_rect)(uint32_t* dst, int32_t dst_stride, uint32_t colour, int32_t width,
                              int32_t rows, int32_t mode);
    // out[i] = texels[i] combined with one vertex colour by draw mode 0 to 3.
    void (*combine_flat)(uint32_t* out, const uint32_t* texels, int32_t n, uint32_t colour,
                         int32_t mode);
    // The same with one colour a pixel.
    void (*combine_each)(uint32_t* out, const uint32_t* texels, const uint32_t* colours, int32_t n,
                         int32_t mode);
    void (*sample_nearest)(uint32_t* out, const TextureView& texture, float s, float t, float ds,
                           float dt, int32_t first, int32_t n, int32_t address);
    void (*sample_bilinear)(uint32_t* out, const TextureView& texture, float s, float t, float ds,
                            float dt, int32_t first, int32_t n, int32_t address);
    // Colours from channel values 0 to 255 in byte order (B, G, R, A): channel c of
    // out[i] (i from `first` to n - 1) is start[c] + i * step[c], rounded and clamped.
    void (*shade)(uint32_t* out, const float start[4], const float step[4], int32_t first,
                  int32_t n);
};

const Kernels& portable_kernels();

#if RI_SOFT_X86
// The vectorised builds; call only through sse2_kernels(), avx2_kernels() and
// avx512_kernels(), which check the processor first.
namespace sse2 {
const Kernels* kernels();
}
namespace avx2 {
const Kernels* kernels();
}
namespace avx512 {
const Kernels* kernels();
}
#endif

// Null when the machine or the build has no such version.
const Kernels* sse2_kernels();
const Kernels* avx2_kernels();
const Kernels* avx512_kernels();  // AVX-512 F and BW
// The fastest version the machine runs.
const Kernels& best_kernels();
// By name ("portable", "sse2", "avx2", "avx512"); null when unknown or unavailable.
const Kernels* kernels_named(const char* name);

}  // namespace mirvo::soft
