// Where and how the main window goes: style and position for the applied size.
#pragma once

#include <cstdint>

#include "host/host.h"

namespace mirvo::platform {

// Lays out a W x H window: windowed with a caption (and a maximise box from 640
// wide or 480 tall), a borderless popup when the screen is not taller than H, or
// full screen; windowed ones centred with the outer frame on the given display,
// full-screen ones at its origin.
host::WindowSpec layout_window(int32_t width, int32_t height, bool windowed,
                               const host::ScreenSize& screen, const host::FrameMetrics& frame);

}  // namespace mirvo::platform
