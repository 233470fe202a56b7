// Frame-time graph: ring and drawing.
#include "console/frame_time_graph.h"

#include <algorithm>

#include "console/console_state.h"
#include "console/overlay_draw.h"
#include "render/draw_state.h"
#include "render/primitives.h"

namespace mirvo::console {

void FrameTimeGraph::add(float seconds, int32_t count) {
    if (count <= 0) return;
    // position is reduced first because count follows the applied width and can shrink between
    // calls; the ring uses only its first count slots.
    position %= count;
    samples[static_cast<size_t>(position)] = seconds;
    position = (position + 1) % count;
}

std::vector<float> FrameTimeGraph::oldest_first(int32_t count) const {
    std::vector<float> ordered;
    if (count <= 0) return ordered;
    ordered.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        ordered.push_back(samples[static_cast<size_t>((position % count + i) % count)]);
    return ordered;
}

void FrameTimeGraph::draw(float seconds, int32_t applied_width) {
    // One sample per pixel column after 20 pixels of margin, capped at the ring size.
    const int32_t count = std::min(applied_width - 20, kFrameTimeRingSize);
    if (count <= 0) return;
    add(seconds, count);
    const auto n = static_cast<float>(count);
    set_colour(0.0f, 0.0f, 0.0f);
    render::SetAlpha(0.8f);
    render::FillRect(10.0f, 10.0f, n, 100.0f);
    render::SetAlpha(1.0f);
    set_colour(0.0f, 1.0f, 0.0f);
    draw_text(console_font(), 10.0f, 10.0f, "High: 100ms");
    set_colour(1.0f, 0.0f, 0.0f);
    render::SetAlpha(0.5f);
    render::DrawLine(10.0f, 77.0f, n + 10.0f, 77.0f);  // 33 ms
    render::SetAlpha(1.0f);
    set_colour(0.0f, 1.0f, 0.0f);
    const std::vector<float> ordered = oldest_first(count);
    for (size_t i = 1; i < ordered.size(); ++i) {
        const float x = 10.0f + static_cast<float>(i);
        // Each second is 1000 pixels up from the baseline at 110, so 0.1 s reaches the top at 10
        // and 33 ms lies on the line at 77.
        render::DrawLine(x - 1.0f, 110.0f - 1000.0f * ordered[i - 1], x,
                         110.0f - 1000.0f * ordered[i]);
    }
    set_colour(1.0f, 1.0f, 1.0f);
}

}  // namespace mirvo::console
