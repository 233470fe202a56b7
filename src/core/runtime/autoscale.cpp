// Autoscaling: the factors and whole-pixel offsets that stretch the program's
// reference-sized canvas over the screen buffer, the screen zoom, and the mapping
// of pointer positions back into program coordinates.
#include <algorithm>
#include <cmath>
#include <utility>

#include "mirvo/levels.h"
#include "runtime/core_state.h"
#include "runtime/features.h"
#include "runtime/log.h"
#include "runtime/resolution.h"

namespace mirvo::runtime {

namespace {

void identity_scaling(CoreState& state) {
    state.offset_x = state.offset_y = 0.0f;
    state.scale_x = state.scale_y = 1.0f;
    state.inverse_scale_x = state.inverse_scale_y = 1.0f;
}

// The screen buffer's sides as the program sees them: exchanged when the program
// stands the other way round than the device. A program without a reference size
// has no orientation of its own and takes the device's.
std::pair<float, float> screen_sides() {
    const DesktopInfo& desktop = core().desktop;
    float width = static_cast<float>(desktop.native_width);
    float height = static_cast<float>(desktop.native_height);
    const ProgramInterface* prog = program();
    bool has_reference = prog != nullptr && prog->reference_width > 0 && prog->reference_height > 0;
    if (has_reference && ProgramOrientation() != desktop.device_orientation)
        std::swap(width, height);
    return {width, height};
}

void update_zoom_offsets() {
    CoreState& state = core();
    auto [width, height] = screen_sides();
    float zoom = state.screen_zoom;
    state.zoom_offset_x = truncate_to_int32((width - width * zoom) * 0.5f);
    state.zoom_offset_y = truncate_to_int32((height - height * zoom) * 0.5f);
}

}  // namespace

int32_t truncate_to_int32(float value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(value);
}

int32_t ProgramOrientation() {
    const ProgramInterface* prog = program();
    if (prog == nullptr) return MV_ORIENTATION_LANDSCAPE_LEFT;
    return prog->reference_width <= prog->reference_height ? MV_ORIENTATION_PORTRAIT
                                                           : MV_ORIENTATION_LANDSCAPE_LEFT;
}

void SetupAutoscale() {
    CoreState& state = core();
    ProgramInterface* prog = program();
    if (!state.autoscale || prog == nullptr) {
        identity_scaling(state);
        return;
    }
    Log(MV_LEVEL_SYSTEM, "Setting up autoscaling from %dx%d -> %dx%d.", prog->reference_width,
        prog->reference_height, prog->width, prog->height);
    if (prog->reference_width == prog->width && prog->reference_height == prog->height) {
        Log(MV_LEVEL_SYSTEM, "Target resolution matches source, no need for scaling.");
        state.autoscale = false;
        identity_scaling(state);
        return;
    }
    // Scaling to a canvas of no size would divide by zero and leave the program
    // without a screen.
    if (prog->reference_width <= 0 || prog->reference_height <= 0) {
        Popup(MV_LEVEL_WARNING,
              "AUTOSCALE needs a reference size: %dx%d cannot be scaled. Autoscaling is off.",
              prog->reference_width, prog->reference_height);
        state.autoscale = false;
        identity_scaling(state);
        return;
    }
    prog->width = prog->reference_width;
    prog->height = prog->reference_height;
    UpdateScreenScaling();
    Log(MV_LEVEL_SYSTEM, "Offset x=%.2f y=%.2f", static_cast<double>(state.offset_x),
        static_cast<double>(state.offset_y));
    Log(MV_LEVEL_SYSTEM, "Scale x=%.2f y=%.2f", static_cast<double>(state.scale_x),
        static_cast<double>(state.scale_y));
}

void UpdateScreenScaling() {
    CoreState& state = core();
    if (state.autoscale) {
        auto [screen_width, screen_height] = screen_sides();
        const double reference_width = state.applied_parameters.reference_width;
        const double reference_height = state.applied_parameters.reference_height;
        if (screen_width > 0 && screen_height > 0 && reference_width > 0 && reference_height > 0) {
            // In double precision, so that a margin of whole pixels (1280 - 800 x 1.2)
            // does not come out a pixel short.
            double scale_x = screen_width / reference_width;
            double scale_y = screen_height / reference_height;
            if (HasFeature("AUTOSCALE_RETAIN_ASPECT_RATIO"))
                scale_x = scale_y = std::min(scale_x, scale_y);
            state.scale_x = static_cast<float>(scale_x);
            state.scale_y = static_cast<float>(scale_y);
            state.offset_x = static_cast<float>(
                truncate_to_int32(static_cast<float>((screen_width - reference_width * scale_x) * 0.5)));
            state.offset_y = static_cast<float>(
                truncate_to_int32(static_cast<float>((screen_height - reference_height * scale_y) * 0.5)));
            state.inverse_scale_x = 1.0f / state.scale_x;
            state.inverse_scale_y = 1.0f / state.scale_y;
        } else {
            // Before the screen buffer's size is known there is nothing to scale to.
            identity_scaling(state);
        }
    }
    update_zoom_offsets();
}

void SetScreenZoom(float zoom) {
    core().screen_zoom = zoom;
    update_zoom_offsets();
}

void ScreenToProgram(int32_t& x, int32_t& y) {
    const CoreState& state = core();
    if (state.autoscale) {
        x = truncate_to_int32(static_cast<float>(x) - state.offset_x);
        y = truncate_to_int32(static_cast<float>(y) - state.offset_y);
        x = truncate_to_int32(static_cast<float>(x) * state.inverse_scale_x);
        y = truncate_to_int32(static_cast<float>(y) * state.inverse_scale_y);
    }
    float zoom = state.screen_zoom;
    if (zoom != 1.0f) {
        float zoomed_x = static_cast<float>(x) - static_cast<float>(state.zoom_offset_x);
        float zoomed_y = static_cast<float>(y) - static_cast<float>(state.zoom_offset_y);
        x = truncate_to_int32(zoomed_x);
        y = truncate_to_int32(zoomed_y);
        // A zoom of 0 shrinks the picture to a point: no position maps back.
        float inverse = 1.0f / zoom;
        if (!std::isfinite(inverse)) return;
        x = truncate_to_int32(inverse * zoomed_x);
        y = truncate_to_int32(inverse * zoomed_y);
    }
}

}  // namespace mirvo::runtime
