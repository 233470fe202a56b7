// Screen size: the desktop, the resolution choice before video start-up, the
// settled program size and the autoscaling of the reference size.
#pragma once

#include <cstdint>

namespace mirvo::runtime {

void read_desktop_size();
// Chooses width, height and window mode into the requested parameters.
void select_resolution(bool windowed);
void settle_program_size();
void setup_autoscaling();

// Maps a pointer position from screen pixels to program coordinates (autoscale,
// then screen zoom).
void ScreenToProgram(int32_t& x, int32_t& y);

}  // namespace mirvo::runtime
