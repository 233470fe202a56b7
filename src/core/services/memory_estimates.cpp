// The memory estimates, summed over the resource tables.
#include "services/memory_estimates.h"

#include <algorithm>
#include <cstdint>

#include "platform/input_state.h"
#include "services/resource_memory.h"

namespace mirvo::services {

namespace {
// Narrows a 64-bit byte sum to what an input state can hold: below zero reads as 0, and past
// INT32_MAX reads as 2147483647, so 3221225472 bytes read as 2147483647.
int32_t as_state(int64_t bytes) {
    return static_cast<int32_t>(std::clamp<int64_t>(bytes, 0, INT32_MAX));
}
}  // namespace

void refresh_memory_estimates() {
    int64_t system = 0, renderer = 0, renderer_pixels = 0, sounds = 0;
    for (const BitmapFigures& bitmap : bitmap_figures()) {
        system += bitmap.memory.system;
        renderer += bitmap.memory.renderer;
        renderer_pixels += bitmap.memory.renderer_pixels;
    }
    for (const FontFigures& font : font_figures()) {
        system += font.memory.system;
        renderer += font.memory.renderer;
        renderer_pixels += font.memory.renderer_pixels;
    }
    // Sounds over kLargestCountedSound are left out here by the same test the resource listing
    // uses for its sound total.
    for (const SoundFigures& sound : sound_figures())
        if (sound.bytes <= kLargestCountedSound) sounds += sound.bytes;
    platform::SetInputState(kEstimateSystem, as_state(system));
    platform::SetInputState(kEstimateRenderer, as_state(renderer));
    platform::SetInputState(kEstimateRendererPixels, as_state(renderer_pixels));
    platform::SetInputState(kEstimateSounds, as_state(sounds));
    // renderer_pixels stays out of the total because it measures the same renderer memory as
    // renderer, by pixel size rather than texture size.
    platform::SetInputState(kEstimateTotal, as_state(system + renderer + sounds));
}

}  // namespace mirvo::services
