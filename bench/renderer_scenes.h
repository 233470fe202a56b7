// The scenes the renderer benchmarks draw at 1280x720 and the pictures they draw
// with: (a) 10,000 alpha-blended 32x32 sprites, (a2) the same sprites opaque
// inside, (b) full-screen alpha-blended quads, (c) 1,000 rotated, scaled sprites
// with bilinear filtering. The same seed gives every benchmark the same sprites.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace renderer_scenes {

constexpr int kWidth = 1280, kHeight = 720;
constexpr float kPi = 3.14159265f;

struct Sprite {
    float x, y;   // the centre
    float angle;  // radians, clockwise on screen
    float scale;
};

struct Scene {
    const char* name;
    const char* label;
    int texture;  // index into the textures
    bool rotated;
    std::vector<Sprite> sprites;
};

struct Pixels {
    int width = 0, height = 0;
    std::vector<uint32_t> data;  // 0xAARRGGBB
};

// A 32x32 glow: every pixel partly transparent, so every pixel blends.
inline Pixels glow(int size) {
    Pixels p{size, size, std::vector<uint32_t>(static_cast<size_t>(size) * size)};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f) / size * 2 - 1;
            const float dy = (static_cast<float>(y) + 0.5f) / size * 2 - 1;
            const float d = std::min(1.0f, std::sqrt(dx * dx + dy * dy));
            const uint32_t alpha = 30 + static_cast<uint32_t>((1.0f - d) * 200.0f);
            p.data[static_cast<size_t>(y) * size + x] =
                alpha << 24 | static_cast<uint32_t>(120 + x * 4) << 16 |
                static_cast<uint32_t>(220 - y * 3) << 8 | 200;
        }
    return p;
}

// A 32x32 ball: opaque in the middle, a soft rim, clear corners.
inline Pixels ball(int size) {
    Pixels p{size, size, std::vector<uint32_t>(static_cast<size_t>(size) * size)};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f) / size * 2 - 1;
            const float dy = (static_cast<float>(y) + 0.5f) / size * 2 - 1;
            const float d = std::sqrt(dx * dx + dy * dy);
            const float a = std::clamp((1.0f - d) * 4.0f, 0.0f, 1.0f);
            const uint32_t alpha = static_cast<uint32_t>(a * 255.0f);
            p.data[static_cast<size_t>(y) * size + x] =
                alpha << 24 | static_cast<uint32_t>(80 + x * 5) << 16 |
                static_cast<uint32_t>(200 - y * 4) << 8 | 160;
        }
    return p;
}

// A full-screen picture whose alpha never reaches 0 or 255: every pixel blends.
inline Pixels veil() {
    Pixels p{kWidth, kHeight, std::vector<uint32_t>(static_cast<size_t>(kWidth) * kHeight)};
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const uint32_t alpha = 40 + static_cast<uint32_t>((x / 4 + y / 3) % 160);
            p.data[static_cast<size_t>(y) * kWidth + x] =
                alpha << 24 | static_cast<uint32_t>(x % 256) << 16 |
                static_cast<uint32_t>(y % 256) << 8 | static_cast<uint32_t>((x + y) % 256);
        }
    return p;
}

// A 64x64 picture: a checker of 16-pixel cells, warmer towards the top-left corner
// (so a wrong rotation or flip shows), opaque around a soft-edged hole.
inline Pixels tile() {
    const int size = 64;
    Pixels p{size, size, std::vector<uint32_t>(static_cast<size_t>(size) * size)};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const bool check = ((x / 16) + (y / 16)) % 2 == 0;
            const float dx = static_cast<float>(x) - 31.5f, dy = static_cast<float>(y) - 31.5f;
            const float d = std::sqrt(dx * dx + dy * dy);
            const uint32_t alpha = d < 8 ? 0 : (d < 12 ? static_cast<uint32_t>((d - 8) * 63) : 255);
            const uint32_t warmth = static_cast<uint32_t>(127 - x - y) & 0x7F;
            const uint32_t colour = check ? 0x80C040u : 0x3050A0u;
            p.data[static_cast<size_t>(y) * size + x] = alpha << 24 | (colour + (warmth << 16));
        }
    return p;
}

inline std::vector<Pixels> make_textures() {
    return {glow(32), veil(), tile(), ball(32)};
}

inline std::vector<Scene> make_scenes() {
    std::mt19937 random(2024);
    std::vector<Scene> scenes;
    Scene a{"a", "10,000 alpha-blended 32x32 sprites", 0, false, {}};
    std::uniform_int_distribution<int> ax(16, kWidth - 16), ay(16, kHeight - 16);
    for (int i = 0; i < 10000; ++i)
        a.sprites.push_back({static_cast<float>(ax(random)), static_cast<float>(ay(random)), 0, 1});
    // The same with sprites that are opaque inside and clear in the corners, where
    // both renderers skip most of the blending.
    Scene a2{"a2", "10,000 32x32 sprites, opaque inside", 3, false, a.sprites};
    Scene b{"b", "full-screen alpha-blended quads, 16 a frame", 1, false, {}};
    for (int i = 0; i < 16; ++i) b.sprites.push_back({kWidth / 2.0f, kHeight / 2.0f, 0, 1});
    Scene c{"c", "1,000 rotated, scaled sprites, bilinear", 2, true, {}};
    std::uniform_int_distribution<int> cx(0, kWidth), cy(0, kHeight), scale(16, 48);
    std::uniform_real_distribution<float> angle(0, 2 * kPi);
    for (int i = 0; i < 1000; ++i) {
        // Whole sizes (scale in 32nds of 64 pixels) so that both renderers place the
        // scaled picture alike before rotating it.
        const float s = static_cast<float>(scale(random)) / 32.0f;
        c.sprites.push_back(
            {static_cast<float>(cx(random)), static_cast<float>(cy(random)), angle(random), s});
    }
    scenes.push_back(std::move(a));
    scenes.push_back(std::move(a2));
    scenes.push_back(std::move(b));
    scenes.push_back(std::move(c));
    return scenes;
}

}  // namespace renderer_scenes
