// The portable pixel kernels: one pixel at a time. They define the exact bytes every
// vectorised version must produce, and finish the runs those leave over.
#include <cstring>
#include <initializer_list>

#include "kernels.h"

namespace mirvo::soft {

namespace {

// x / 255 rounded to nearest, exact for 0 <= x <= 65025.
inline uint32_t div255(uint32_t x) {
    // Adding 128 rounds, and x + (x >> 8) stands in for x * 256 / 255. Example: 65025 becomes
    // 65153, plus 254 gives 65407, shifted gives 255.
    x += 128;
    return (x + (x >> 8)) >> 8;
}

inline uint32_t channel(uint32_t pixel, int c) {
    return (pixel >> (8 * c)) & 255u;
}

inline uint32_t saturate(uint32_t value) {
    return value < 255u ? value : 255u;
}

// Channels are 0 to 255 and every product stays within 65025, the range div255 is exact for; any
// mode outside 1 to 4 falls to straight alpha.
uint32_t blend_pixel(uint32_t s, uint32_t d, int32_t mode) {
    const uint32_t a = s >> 24;
    uint32_t out = 0;
    switch (mode) {
        case 1:  // additive; the target keeps its alpha
            for (int c = 0; c < 3; ++c)
                out |= saturate(channel(d, c) + div255(channel(s, c) * a)) << (8 * c);
            return out | (d & 0xFF000000u);
        case 2:  // multiply; the target keeps its alpha
            for (int c = 0; c < 3; ++c) out |= div255(channel(d, c) * channel(s, c)) << (8 * c);
            return out | (d & 0xFF000000u);
        case 3:
            return s;
        case 4:  // premultiplied source
            // Alpha is treated like the colour channels: out_a = s_a + d_a (255 - a) / 255.
            for (int c = 0; c < 4; ++c)
                out |= saturate(channel(s, c) + div255(channel(d, c) * (255 - a))) << (8 * c);
            return out;
        default:  // straight alpha; the target's alpha becomes a + d_a (1 - a)
            // Example: 0x80FF0000 (a = 128) over 0xFF0000FF gives R 128, B 127 and alpha 255, so
            // 0xFF80007F.
            for (int c = 0; c < 3; ++c)
                out |= div255(channel(s, c) * a + channel(d, c) * (255 - a)) << (8 * c);
            return out | div255(255 * a + channel(d, 3) * (255 - a)) << 24;
    }
}

// Every draw mode is out = (t | t_or) * (c | c_or) + (c & c_add), per channel.
struct Mix {
    uint32_t t_or, c_or, c_add;
};

// Mode 0 forces the vertex RGB to 255 so only its alpha scales. Mode 2 keeps the texel RGB and
// adds the vertex RGB, saturating (100 plus 200 gives 255). Mode 3 forces the texel RGB to 255 so
// the vertex RGB shows. In every mode alpha is texel alpha times vertex alpha.
Mix mix_for(int32_t mode) {
    switch (mode) {
        case 0:  // texture only: the vertex alpha still multiplies
            return {0, 0x00FFFFFFu, 0};
        case 2:  // add
            return {0, 0x00FFFFFFu, 0x00FFFFFFu};
        case 3:  // vertex colour
            return {0x00FFFFFFu, 0, 0};
        default:  // modulate
            return {0, 0, 0};
    }
}

uint32_t combine_pixel(uint32_t texel, uint32_t colour, const Mix& mix) {
    const uint32_t t = texel | mix.t_or;
    const uint32_t c = colour | mix.c_or;
    const uint32_t add = colour & mix.c_add;
    uint32_t out = 0;
    for (int ch = 0; ch < 4; ++ch)
        out |= saturate(div255(channel(t, ch) * channel(c, ch)) + channel(add, ch)) << (8 * ch);
    return out;
}

void blend(uint32_t* dst, const uint32_t* src, int32_t n, int32_t mode) {
    // A copy needs no per-pixel work; memmove tolerates overlapping runs, and n of 0 or below
    // copies nothing.
    if (mode == 3) {
        if (n > 0) std::memmove(dst, src, sizeof(uint32_t) * static_cast<size_t>(n));
        return;
    }
    for (int32_t i = 0; i < n; ++i) dst[i] = blend_pixel(src[i], dst[i], mode);
}

void blend_rect(uint32_t* dst, int32_t dst_stride, const uint32_t* src, int32_t src_stride,
                int32_t width, int32_t rows, int32_t mode) {
    // Strides are in pixels; rows of 0 or below draw nothing.
    for (int32_t y = 0; y < rows; ++y, dst += dst_stride, src += src_stride)
        blend(dst, src, width, mode);
}

void blend_colour_rect(uint32_t* dst, int32_t dst_stride, uint32_t colour, int32_t width,
                       int32_t rows, int32_t mode) {
    for (int32_t y = 0; y < rows; ++y, dst += dst_stride)
        for (int32_t i = 0; i < width; ++i) dst[i] = blend_pixel(colour, dst[i], mode);
}

void combine_flat(uint32_t* out, const uint32_t* texels, int32_t n, uint32_t colour, int32_t mode) {
    const Mix mix = mix_for(mode);
    for (int32_t i = 0; i < n; ++i) out[i] = combine_pixel(texels[i], colour, mix);
}

void combine_each(uint32_t* out, const uint32_t* texels, const uint32_t* colours, int32_t n,
                  int32_t mode) {
    const Mix mix = mix_for(mode);
    for (int32_t i = 0; i < n; ++i) out[i] = combine_pixel(texels[i], colours[i], mix);
}

// kCoordinateLimit is 2^22, so a floored coordinate, and its 256-fold in sample_bilinear, fits in
// int32.
inline float clamp_coordinate(float x) {
    x = x > -kCoordinateLimit ? x : -kCoordinateLimit;  // NaN goes low
    return x < kCoordinateLimit ? x : kCoordinateLimit;
}

// size must be positive. Repeat wraps with a sign fix (x = -1, size 4 gives 3); mirror folds
// within 2 * size (x = 5 gives 2, x = -1 gives 0); any other mode clamps to the edge texels.
inline int32_t address(int32_t x, int32_t size, int32_t mode) {
    if (mode == kAddressRepeat) {
        x %= size;
        return x < 0 ? x + size : x;
    }
    if (mode == kAddressMirror) {
        int32_t m = x % (2 * size);
        if (m < 0) m += 2 * size;
        return m < size ? m : 2 * size - 1 - m;
    }
    return x < 0 ? 0 : (x >= size ? size - 1 : x);
}

void sample_nearest(uint32_t* out, const TextureView& texture, float s, float t, float ds, float dt,
                    int32_t first, int32_t n, int32_t mode) {
    for (int32_t i = first; i < n; ++i) {
        // The absolute index i sets the position, so a run started at `first` samples the same
        // texels the full run would.
        const float fi = static_cast<float>(i);
        const float si = clamp_coordinate(s + fi * ds);
        const float ti = clamp_coordinate(t + fi * dt);
        const int32_t x = address(static_cast<int32_t>(__builtin_floorf(si)), texture.width, mode);
        const int32_t y = address(static_cast<int32_t>(__builtin_floorf(ti)), texture.height, mode);
        out[i] = texture.pixels[static_cast<size_t>(y) * texture.width + x];
    }
}

// f weighs b out of 256 and adding 128 rounds. Example: a 0, b 255, f 128 gives (32640 + 128) >> 8
// = 128.
inline uint32_t lerp_pixel(uint32_t a, uint32_t b, uint32_t f) {
    uint32_t out = 0;
    for (int c = 0; c < 4; ++c)
        out |= ((channel(a, c) * (256 - f) + channel(b, c) * f + 128) >> 8) << (8 * c);
    return out;
}

// The four texels around a sample whose integer and fraction parts (8 bits) are
// given, weighed together.
inline uint32_t bilinear_at(const TextureView& texture, int32_t x, uint32_t fx, int32_t y,
                            uint32_t fy, int32_t mode) {
    // x + 1 and y + 1 are addressed on their own, so clamp repeats the edge texel and repeat wraps
    // to texel 0.
    const int32_t x0 = address(x, texture.width, mode);
    const int32_t x1 = address(x + 1, texture.width, mode);
    const int32_t y0 = address(y, texture.height, mode);
    const int32_t y1 = address(y + 1, texture.height, mode);
    const uint32_t* row0 = texture.pixels + static_cast<size_t>(y0) * texture.width;
    const uint32_t* row1 = texture.pixels + static_cast<size_t>(y1) * texture.width;
    return lerp_pixel(lerp_pixel(row0[x0], row0[x1], fx), lerp_pixel(row1[x0], row1[x1], fx), fy);
}

void sample_bilinear(uint32_t* out, const TextureView& texture, float s, float t, float ds,
                     float dt, int32_t first, int32_t n, int32_t mode) {
    FixedSteps steps;
    if (fixed_steps(s, t, ds, dt, n, steps)) {
        for (int32_t i = first; i < n; ++i) {
            // The shift by 16 floors to the texel and bits 8 to 15 give the weight. Example: s =
            // 2.75 gives x = 2.25 * 65536 = 147456, so texel 2 with weight 64 (0.25); fixed_steps
            // kept the run's ends within 2^30.
            const int32_t sx = steps.x + i * steps.dx, sy = steps.y + i * steps.dy;
            out[i] = bilinear_at(texture, sx >> 16, (static_cast<uint32_t>(sx) >> 8) & 255u,
                                 sy >> 16, (static_cast<uint32_t>(sy) >> 8) & 255u, mode);
        }
        return;
    }
    // Positions are clamped first, so the 256-fold value stays within 2^30 before the shift by 8
    // and the mask split it into texel and weight.
    for (int32_t i = first; i < n; ++i) {
        const float fi = static_cast<float>(i);
        // Texel centres sit at half coordinates; 8 bits of fraction weigh the four.
        const int32_t sx =
            static_cast<int32_t>(__builtin_floorf((clamp_coordinate(s + fi * ds) - 0.5f) * 256.0f));
        const int32_t sy =
            static_cast<int32_t>(__builtin_floorf((clamp_coordinate(t + fi * dt) - 0.5f) * 256.0f));
        out[i] = bilinear_at(texture, sx >> 8, static_cast<uint32_t>(sx) & 255u, sy >> 8,
                             static_cast<uint32_t>(sy) & 255u, mode);
    }
}

// Adding 0.5 and truncating rounds half up because v is already at least 0. Example: start 10.3,
// step 0.5, i = 2 gives 11.3, stored as 11.
void shade(uint32_t* out, const float start[4], const float step[4], int32_t first, int32_t n) {
    for (int32_t i = first; i < n; ++i) {
        const float fi = static_cast<float>(i);
        uint32_t pixel = 0;
        for (int c = 0; c < 4; ++c) {
            float v = start[c] + fi * step[c];
            v = v > 0.0f ? v : 0.0f;  // NaN goes to 0
            v = v < 255.0f ? v : 255.0f;
            pixel |= static_cast<uint32_t>(static_cast<int32_t>(v + 0.5f)) << (8 * c);
        }
        out[i] = pixel;
    }
}

const Kernels kPortable = {"portable",        blend,           blend_rect,
                           blend_colour_rect, combine_flat,    combine_each,
                           sample_nearest,    sample_bilinear, shade};

}  // namespace

const Kernels& portable_kernels() {
    return kPortable;
}

#if RI_SOFT_X86
const Kernels* sse2_kernels() {
    return sse2::kernels();
}  // every x86-64 has SSE2
const Kernels* avx2_kernels() {
    // Checked once, on the first call; without AVX2 the vectorised table is never reached.
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported ? avx2::kernels() : nullptr;
}
const Kernels* avx512_kernels() {
    // The compiler's check includes the operating system saving the wide registers.
    static const bool supported = __builtin_cpu_supports("avx2") &&
                                  __builtin_cpu_supports("avx512f") &&
                                  __builtin_cpu_supports("avx512bw");
    return supported ? avx512::kernels() : nullptr;
}
#else
const Kernels* sse2_kernels() {
    return nullptr;
}
const Kernels* avx2_kernels() {
    return nullptr;
}
const Kernels* avx512_kernels() {
    return nullptr;
}
#endif

const Kernels& best_kernels() {
    // Chosen once, widest first: AVX-512, then AVX2, then SSE2, then portable.
    static const Kernels* best = [] {
        if (const Kernels* k = avx512_kernels()) return k;
        if (const Kernels* k = avx2_kernels()) return k;
        if (const Kernels* k = sse2_kernels()) return k;
        return &kPortable;
    }();
    return *best;
}

const Kernels* kernels_named(const char* name) {
    if (name == nullptr) return nullptr;
    // Unavailable versions are null and skipped, so asking for one by name returns null just as an
    // unknown name does.
    for (const Kernels* k : {&kPortable, sse2_kernels(), avx2_kernels(), avx512_kernels()})
        if (k != nullptr && std::strcmp(k->name, name) == 0) return k;
    return nullptr;
}

}  // namespace mirvo::soft
