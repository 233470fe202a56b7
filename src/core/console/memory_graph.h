// The developer's memory graphs: total, renderer and renderer non-power-of-two
// bytes sampled every 30th frame, with their peaks, drawn over the program's area.
#pragma once

#include <cstdint>
#include <vector>

#include "mirvo/font.h"

namespace mirvo::console {

struct MemoryGraph {
    std::vector<int64_t> total;
    std::vector<int64_t> renderer;
    std::vector<int64_t> npot;
    int64_t total_peak = 0;
    int64_t renderer_peak = 0;
    int64_t npot_peak = 0;
    double largest = 10485760.0;  // the graph's top before the margin
    Font* font = nullptr;

    // Appends one sample of each figure and raises the peaks, unless the total's
    // last four samples already equal the new total. True when recorded.
    bool record(int64_t total_bytes, int64_t renderer_bytes, int64_t npot_bytes);

    // Drops the oldest sample of each figure.
    void drop_oldest();

    // Draws the three graphs over a program area of `width` x `height`; the QT
    // variant marks renderer memory above its budget.
    void draw(float width, float height, bool qt_variant);
};

}  // namespace mirvo::console
