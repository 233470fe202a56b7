/*
 * Switches an SDL window between a sized window and exclusive full screen. For full screen, it
 * first sets SDL's closest display mode on the window's display, then sizes the window and enters
 * full screen.
 */
#include "window_mode.h"

#include <algorithm>

namespace mirvo::backend {

bool set_window_mode(SDL_Window* window, int32_t width, int32_t height, bool windowed) {
    if (windowed) {
        if (SDL_SetWindowFullscreen(window, 0) != 0) return false;
        SDL_SetWindowSize(window, width, height);
        return true;
    }
    SDL_DisplayMode wanted{};
    wanted.w = width;
    wanted.h = height;
    SDL_DisplayMode closest{};
    // A negative index, which is SDL's error value, falls back to display 0.
    const int display = std::max(0, SDL_GetWindowDisplayIndex(window));
    if (SDL_GetClosestDisplayMode(display, &wanted, &closest) == nullptr) return false;
    if (SDL_SetWindowDisplayMode(window, &closest) != 0) return false;
    SDL_SetWindowSize(window, width, height);
    return SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN) == 0;
}

}  // namespace mirvo::backend
