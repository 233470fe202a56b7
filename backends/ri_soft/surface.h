// Pixel surfaces: the screen's back buffer, textures and render targets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kernels.h"

namespace mirvo::soft {

// Larger sides or areas are refused: every size product then fits in 32 bits of
// pixels and every coordinate in the rasteriser's fixed-point range.
constexpr int32_t kMaxSide = 16384;
constexpr int64_t kMaxArea = int64_t{1} << 26;

inline bool acceptable_size(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
           width * height <= kMaxArea;
}

struct Surface {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;  // 0xAARRGGBB, rows from the top, no gaps
    std::vector<float> depth;      // empty until a depth-tested draw needs it

    // Throws std::bad_alloc when memory runs out; callers turn that into a failure.
    void resize(int32_t new_width, int32_t new_height, uint32_t fill) {
        width = new_width;
        height = new_height;
        pixels.assign(static_cast<size_t>(width) * height, fill);
        depth.clear();
        depth.shrink_to_fit();
    }
    uint32_t* row(int32_t y) { return pixels.data() + static_cast<size_t>(y) * width; }
    const uint32_t* row(int32_t y) const { return pixels.data() + static_cast<size_t>(y) * width; }
    float* depth_row(int32_t y) { return depth.data() + static_cast<size_t>(y) * width; }
    void ensure_depth() {
        if (depth.empty()) depth.assign(static_cast<size_t>(width) * height, 1.0f);
    }
    TextureView view() const { return {pixels.data(), width, height}; }
};

// A texture: an uploaded bitmap or a render target. The bitmap holds one reference
// through its renderer_data; every batch of pending draws that reads or writes the
// texture holds another until it has been drawn, so a texture freed in mid-frame
// stays alive until its draws are done.
struct Texture {
    Surface surface;
    int32_t references = 1;
    uint64_t pending_batch = 0;  // the batch that holds a reference already
    bool render_target = false;
    bool opaque = false;  // every alpha byte is 255
};

}  // namespace mirvo::soft
