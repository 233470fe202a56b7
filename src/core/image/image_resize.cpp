// Image resampling: area average for strong shrinking, bilinear otherwise. Samples
// beyond the source's edge repeat the edge pixel, but count as transparent when the
// source has alpha, so an image's border fades instead of smearing.
#include "image/image_resize.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "image/colour_bleed.h"
#include "image/pixel_buffer.h"
#include "runtime/log.h"

namespace mirvo::image {

namespace {

// A read-only view of four-byte pixels in rows. `alpha` decides whether samples beyond the edge
// count as transparent.
struct Source {
    const uint8_t* bytes;
    int width, height;
    bool alpha;
};

struct Sample {
    uint8_t channel[4];
};

// Bilinear sample with 11-bit fixed-point weights at source position (px, py).
Sample bilinear(const Source& s, float px, float py) {
    // Positions here are non-negative, so truncation is floor. Fractions are scaled to 0..2048.
    const int ix = static_cast<int>(px), iy = static_cast<int>(py);
    const uint32_t wx = static_cast<uint32_t>((px - static_cast<float>(ix)) * 2048.0f);
    const uint32_t wy = static_cast<uint32_t>((py - static_cast<float>(iy)) * 2048.0f);
    const int xs[2] = {ix, ix + 1}, ys[2] = {iy, iy + 1};
    // The four weights always sum to 2048 * 2048 = 2^22. Example: wx 1024 and wy 0 give 2^21,
    // 2^21, 0, 0, which is half of each top corner.
    const uint32_t weights[4] = {(2048 - wx) * (2048 - wy), wx * (2048 - wy), (2048 - wx) * wy, wx * wy};
    uint64_t sums[4] = {0, 0, 0, 0};
    for (int corner = 0; corner < 4; ++corner) {
        // Bit 0 of corner picks the x, bit 1 picks the y.
        const int x = xs[corner & 1], y = ys[corner >> 1];
        const bool outside = x < 0 || y < 0 || x >= s.width || y >= s.height;
        // Clamped coordinates repeat the edge pixel's colour. Only the alpha of an outside corner
        // is zeroed, and only when the source has alpha.
        const int cx = std::clamp(x, 0, s.width - 1), cy = std::clamp(y, 0, s.height - 1);
        const uint8_t* p = s.bytes + (size_t(cy) * size_t(s.width) + size_t(cx)) * 4;
        for (int c = 0; c < 4; ++c) {
            const uint32_t value = (c == 3 && outside && s.alpha) ? 0 : p[c];
            sums[c] += uint64_t(value) * weights[corner];
        }
    }
    Sample out;
    for (int c = 0; c < 4; ++c)
        out.channel[c] = sums[c] >= (uint64_t{1} << 30) ? 255 : static_cast<uint8_t>(sums[c] >> 22);
    return out;
}

uint8_t unit_to_byte(float value) { return static_cast<uint8_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f); }

void area_average(const Source& s, uint8_t* out, int width, int height) {
    const float rx = float(s.width) / float(width), ry = float(s.height) / float(height);
    for (int y = 0; y < height; ++y) {
        const float sy = float(y) / float(height) * float(s.height);
        for (int x = 0; x < width; ++x) {
            const float sx = float(x) / float(width) * float(s.width);
            float colour[3] = {0, 0, 0}, alpha = 0;
            int samples = 0, coloured = 0;
            // Steps one source pixel at a time, end included, so a ratio of 2 takes 3 samples
            // along that axis (sy, sy+1, sy+2).
            for (float fy = sy; fy <= sy + ry; fy += 1.0f) {
                for (float fx = sx; fx <= sx + rx; fx += 1.0f) {
                    const Sample sample = bilinear(s, fx, fy);
                    ++samples;
                    alpha += sample.channel[3] / 255.0f;
                    // Fully transparent samples lower the alpha average but add no colour, so
                    // colour is the mean of the visible samples only.
                    if (sample.channel[3] == 0) continue;
                    ++coloured;
                    for (int c = 0; c < 3; ++c) colour[c] += sample.channel[c] / 255.0f;
                }
            }
            uint8_t* pixel = out + (size_t(y) * size_t(width) + size_t(x)) * 4;
            for (int c = 0; c < 3; ++c) pixel[c] = unit_to_byte(coloured ? colour[c] / float(coloured) : 0.0f);
            pixel[3] = unit_to_byte(samples ? alpha / float(samples) : 0.0f);
        }
    }
}

void bilinear_resample(const Source& s, uint8_t* out, int width, int height) {
    for (int y = 0; y < height; ++y) {
        // Maps a target index to the source's pixel corner, not its centre. Example: doubling
        // width 2 to 4 samples 0, 0.5, 1 and 1.5, and at 1.5 the right corner lies outside.
        const float py = float(y) / float(height) * float(s.height);
        for (int x = 0; x < width; ++x) {
            const Sample sample = bilinear(s, float(x) / float(width) * float(s.width), py);
            std::memcpy(out + (size_t(y) * size_t(width) + size_t(x)) * 4, sample.channel, 4);
        }
    }
}

}  // namespace

bool MVI_CreateImageResized(Bitmap* target, Bitmap* source, int32_t width, int32_t height) {
    if (target == nullptr) {
        runtime::Popup(MV_LEVEL_WARNING, "MVI_CreateImageResized bm_target is null.");
        return false;
    }
    if (source == nullptr) {
        runtime::Popup(MV_LEVEL_WARNING, "MVI_CreateImageResized bm_source is null.");
        return false;
    }
    if (source->pixels == nullptr) {
        runtime::Popup(MV_LEVEL_WARNING, "MVI_CreateImageResized bm_source '%s' has no pixels.",
                       bitmap_label(source));
        return false;
    }
    if (width < 1 || width > 65534 || height < 1 || height > 65534) return false;
    if (source->pixel_width <= 0 || source->pixel_height <= 0) return false;
    // A size a program asks for is capped as a decoded picture's is.
    if (uint64_t(width) * uint64_t(height) > decode_pixel_limit()) {
        runtime::Popup(MV_LEVEL_WARNING,
                       "MVI_CreateImageResized: %dx%d for '%s' is more than %llu pixels; not resized.", width,
                       height, bitmap_label(source), static_cast<unsigned long long>(decode_pixel_limit()));
        return false;
    }

    auto* pixels = static_cast<uint32_t*>(std::malloc(size_t(width) * size_t(height) * 4));
    if (pixels == nullptr) return false;
    // The source is bled before sampling, so transparent pixels next to visible ones carry visible
    // colours into the blend.
    colour_bleed(source);
    const Source s{reinterpret_cast<const uint8_t*>(source->pixels), source->pixel_width,
                   source->pixel_height, (source->flags & MV_BITMAP_HAS_ALPHA) != 0};
    auto* out = reinterpret_cast<uint8_t*>(pixels);
    if (width == s.width && height == s.height) {
        std::memcpy(out, s.bytes, size_t(width) * size_t(height) * 4);
    } else if (float(s.width) / float(width) > 1.5f || float(s.height) / float(height) > 1.5f) {
        area_average(s, out, width, height);
    } else {
        bilinear_resample(s, out, width, height);
    }

    std::free(target->pixels);  // after sampling: the target may be the source
    target->pixels = pixels;
    target->width = target->pixel_width = width;
    target->height = target->pixel_height = height;
    // The target keeps its other flag bits and takes only the alpha bit from the source.
    target->flags = static_cast<uint8_t>((target->flags & ~MV_BITMAP_HAS_ALPHA) |
                                         (source->flags & MV_BITMAP_HAS_ALPHA));
    if (target->flags & MV_BITMAP_HAS_ALPHA) colour_bleed(target);
    return true;
}

}  // namespace mirvo::image
