// The developer's frame-time graph: the last frames' seconds in a ring, drawn as a
// line under a 33 ms mark.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace mirvo::console {

constexpr int32_t kFrameTimeRingSize = 2048;

struct FrameTimeGraph {
    std::array<float, kFrameTimeRingSize> samples{};
    int32_t position = 0;  // where the next sample goes

    // Puts one frame's seconds into a ring of `count` samples (1 to 2048).
    void add(float seconds, int32_t count);
    // The ring's `count` samples, oldest first.
    std::vector<float> oldest_first(int32_t count) const;

    // Adds the frame's seconds and draws the graph for an applied width.
    void draw(float seconds, int32_t applied_width);
};

}  // namespace mirvo::console
