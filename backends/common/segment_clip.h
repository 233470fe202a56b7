// Clips a line segment to a rectangle (Liang-Barsky), as the part of the segment
// that stays inside.
#pragma once

#include <algorithm>

namespace mirvo::backend {

// The segment runs from (x, y) by (dx, dy); `bounds` are left, right, top, bottom.
// Narrows [f0, f1] to the stretch inside; false when nothing is inside.
inline bool clip_segment(double x, double y, double dx, double dy, const double bounds[4],
                         double& f0, double& f1) {
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x - bounds[0], bounds[1] - x, y - bounds[2], bounds[3] - y};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double f = q[i] / p[i];
        if (p[i] < 0)
            f0 = std::max(f0, f);
        else
            f1 = std::min(f1, f);
    }
    return f0 < f1;
}

}  // namespace mirvo::backend
