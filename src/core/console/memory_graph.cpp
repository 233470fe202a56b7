// Memory graphs: sampling rule and drawing.
#include "console/memory_graph.h"

#include <algorithm>
#include <cstdio>

#include "console/overlay_draw.h"
#include "font/text_state.h"
#include "render/draw_state.h"
#include "render/primitives.h"
#include "runtime/core_state.h"

namespace mirvo::console {

namespace {

// Grid lines are drawn every kGridStep bytes, and the same step is added above `largest` as
// headroom when draw works out the vertical scale.
constexpr double kGridStep = 5242880.0;  // 5 MB
constexpr double kMegabyte = 1048576.0;
// This is 1 / 1048576, so multiplying a byte count by it gives megabytes for the labels.
constexpr double kBytesToMegabytes = 9.5367431640625e-7;
// It is measured in draw to keep room on the right for the figure labels.
constexpr const char* kWidestLabel = "GPU 100.1 MB (peak 100.1 MB)";

using Colour = void (*)(int64_t bytes, bool qt_variant, bool wide);

// Renderer memory turns red above 20971520 bytes (20 MB) and yellow above 18874368 (18 MB) only in
// the QT variant; otherwise it is always blue.
void renderer_colour(int64_t bytes, bool qt_variant, bool) {
    if (qt_variant && bytes > 20971520)
        set_colour(1.0f, 0.0f, 0.0f);
    else if (qt_variant && bytes > 18874368)
        set_colour(1.0f, 1.0f, 0.0f);
    else
        set_colour(0.3f, 0.3f, 1.0f);
}

void npot_colour(int64_t, bool, bool) {
    set_colour(0.3f, 1.0f, 0.3f);
}

// The thresholds are whole megabytes after integer division, and a program wider than 500 gets the
// higher limits. Example: 30 MB is red against the 24/16 limits but green against 60/40.
void total_colour(int64_t bytes, bool, bool wide) {
    const int64_t megabytes = bytes / 1048576;
    const int64_t red_above = wide ? 60 : 24;
    const int64_t yellow_above = wide ? 40 : 16;
    if (megabytes > red_above)
        set_colour(1.0f, 0.0f, 0.0f);
    else if (megabytes > yellow_above)
        set_colour(1.0f, 1.0f, 0.0f);
    else
        set_colour(0.0f, 1.0f, 0.0f);
}

}  // namespace

// Example: after totals 7, 7, 7, 7 a new 7 is refused for all three figures, so an idle graph
// stops growing. Only the total is compared, so a changed renderer or npot value does not prevent
// the skip. The peaks keep the largest sample ever recorded, even after drop_oldest has removed
// it.
bool MemoryGraph::record(int64_t total_bytes, int64_t renderer_bytes, int64_t npot_bytes) {
    if (total.size() >= 4 &&
        std::all_of(total.end() - 4, total.end(), [&](int64_t v) { return v == total_bytes; }))
        return false;
    total.push_back(total_bytes);
    renderer.push_back(renderer_bytes);
    npot.push_back(npot_bytes);
    total_peak = std::max(total_peak, total_bytes);
    renderer_peak = std::max(renderer_peak, renderer_bytes);
    npot_peak = std::max(npot_peak, npot_bytes);
    return true;
}

// All three figures are trimmed together so that index i means the same sample in every list, and
// the empty check allows a call before any sample.
void MemoryGraph::drop_oldest() {
    for (std::vector<int64_t>* list : {&total, &renderer, &npot})
        if (!list->empty()) list->erase(list->begin());
}

void MemoryGraph::draw(float width, float height, bool qt_variant) {
    set_colour(0.0f, 0.0f, 0.0f);
    render::SetAlpha(0.6f);
    render::FillRect(0.0f, 0.0f, width, height);
    render::SetAlpha(1.0f);
    set_colour(0.9f, 0.9f, 0.9f);
    render::FillRect(0.0f, height, width, 4.0f);

    // `largest` is raised in the drawing loop below, so this frame's scale and grid use the
    // maximum seen by earlier draws. Example: with the starting 10485760 and a height of 300,
    // scale is 300 / 15728640 and grid lines fall at 0 and 5 MB, the latter at y 200.
    const double scale = height / (largest + kGridStep);
    const float label_height = 0.7f * static_cast<float>(line_height(font));
    for (double m = 0.0; m < largest; m += kGridStep) {
        const auto y = static_cast<float>(height - m * scale);
        set_colour(0.4f, 0.4f, 0.4f);
        render::FillRect(0.0f, y, width, 1.0f);
        // The line at zero gets no label.
        if (m < kMegabyte) continue;
        char label[32];
        std::snprintf(label, sizeof label, "%d MB", static_cast<int>(m / kMegabyte));
        set_colour(0.7f, 0.7f, 0.7f);
        font::SetTextTransform(0.7f, 0.7f, 0.0f);
        draw_text(font, 5.0f, y - label_height, label);
        font::SetTextTransform(1.0f, 1.0f, 0.0f);
    }

    font::SetTextTransform(0.7f, 0.7f, 0.0f);
    const float label_width = text_width(font, kWidestLabel);
    // At most one sample is dropped per draw, once width less 88 pixels and the widest label
    // leaves under 2 pixels per sample. Example: width 640 with a 200-pixel label drops a sample
    // each frame while there are more than 176.
    if (width - 88.0f - label_width < 2.0f * static_cast<float>(total.size())) drop_oldest();

    const bool wide = runtime::program() != nullptr && runtime::program()->width > 500;
    struct Figure {
        const std::vector<int64_t>* samples;
        int64_t peak;
        const char* format;
        Colour colour;
    };
    const Figure figures[] = {
        {&renderer, renderer_peak, "GPU %.1f MB (peak %.1f MB)", renderer_colour},
        {&npot, npot_peak, "GPU NPOT %.1f MB (peak %.1f MB)", npot_colour},
        {&total, total_peak, "Total mem %.1f MB (peak %.1f MB)", total_colour},
    };
    font::SetTextAlignment(4);
    for (const Figure& figure : figures) {
        const std::vector<int64_t>& samples = *figure.samples;
        if (samples.empty()) continue;
        // When each sample would get more than a pixel, samples are spaced 2 pixels apart;
        // otherwise they are packed to fit. Example: width 640 with 100 samples gives 6.4, which
        // becomes 2; with 700 samples the step stays about 0.91.
        float step = width / static_cast<float>(samples.size());
        if (step > 1.0f) step = 2.0f;
        float x = 44.0f;
        float y = 0.0f;
        for (size_t i = 0; i < samples.size(); ++i) {
            largest = std::max(largest, static_cast<double>(samples[i]));
            const auto next_y =
                static_cast<float>(height - static_cast<double>(samples[i]) * scale);
            const float next_x = 44.0f + step * static_cast<float>(i);
            // Each segment runs from the previous point and takes the colour of its newer sample.
            if (i > 0) {
                figure.colour(samples[i], qt_variant, wide);
                render::DrawLine(x, y, next_x, next_y);
            }
            x = next_x;
            y = next_y;
        }
        // The last point gets a 3x3 dot and a label in the colour of the current value.
        figure.colour(samples.back(), qt_variant, wide);
        render::FillRect(x - 1.0f, y - 1.0f, 3.0f, 3.0f);
        char label[96];
        std::snprintf(label, sizeof label, figure.format,
                      static_cast<double>(samples.back()) * kBytesToMegabytes,
                      static_cast<double>(figure.peak) * kBytesToMegabytes);
        draw_text(font, x + 4.0f, y, label);
    }
    // Alignment, text scale and colour are set back so that later text is drawn as normal.
    font::SetTextAlignment(0);
    font::SetTextTransform(1.0f, 1.0f, 0.0f);
    set_colour(1.0f, 1.0f, 1.0f);
}

}  // namespace mirvo::console
