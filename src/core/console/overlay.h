// The core's overlays, drawn by the frame after each render pass: the frames-per-
// second counter, the developer's graphs, keys and information page, and the
// console.
#pragma once

#include <cstdint>

#include "console/frame_time_graph.h"
#include "console/memory_graph.h"

namespace mirvo::console {

struct FpsCounter {
    int32_t frames = 0;
    float elapsed = 0.0f;
    float value = 0.0f;

    // Counts a pass of `seconds`; the value is renewed every 1.5 seconds.
    void tick(float seconds);
};

struct OverlayState {
    FpsCounter fps;
    MemoryGraph memory;
    bool memory_created = false;
    int32_t frame_counter = 0;  // the 30-frame memory sampling period
    FrameTimeGraph frame_times;
    bool f4_held = false;
    bool f5_held = false;
};

OverlayState& overlay_state();
// A new run: every counter, graph and key back to the start.
void reset_overlays();

// The overlay routine, with the frame's seconds.
void draw_overlays(float seconds);

// Moves the console's fade towards shown or hidden and its caret timer on.
void advance_console(float seconds);

// One memory sample: asks for fresh estimates and records them.
void sample_memory(MemoryGraph& graph);

}  // namespace mirvo::console
