// "RefreshMemUsageEstimates": memory figures published as input states 2001 to 2005.
#pragma once

#include <cstdint>

namespace mirvo::services {

constexpr int32_t kEstimateSystem = 2001;          // bitmap and font pixels in memory
constexpr int32_t kEstimateRenderer = 2002;        // textures of bitmaps and fonts
constexpr int32_t kEstimateRendererPixels = 2003;  // pixels of what the renderer holds
constexpr int32_t kEstimateSounds = 2004;          // sounds, music left out
constexpr int32_t kEstimateTotal = 2005;           // 2001 + 2002 + 2004

// Figures in bytes; an input state holds at most 2147483647, and a larger figure
// reads as that.
void refresh_memory_estimates();

}  // namespace mirvo::services
