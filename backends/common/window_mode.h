// Puts the host's SDL window into a windowed or full-screen mode of a given size.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace mirvo::backend {

// Windowed: leaves full screen and sizes the window. Full screen: the display mode
// closest to the size. False when SDL refuses.
bool set_window_mode(SDL_Window* window, int32_t width, int32_t height, bool windowed);

}  // namespace mirvo::backend
