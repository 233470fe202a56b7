// The frame driver: one frame of update and render in one or two render passes,
// then the work between frames, under MAIN_LOOP.
#pragma once

#include <cstdint>

#include "mirvo/records.h"

namespace mirvo::render {

// Runs one frame on the main thread with the milliseconds since the previous one.
void MVI_Frame(int32_t elapsed_ms);

// The eye of the current render pass: 1 and 2 the stereo eyes, 0 mono (and
// outside the passes).
int32_t current_eye();
// The rotation the base transform applies for an orientation code, in degrees.
float orientation_angle(int32_t orientation);
// The transform each pass starts from: program coordinates to the screen buffer
// with autoscaling, screen zoom and the device's orientation.
Matrix base_transform();
// Forgets the eye (a new run).
void reset_frame_state();

}  // namespace mirvo::render
