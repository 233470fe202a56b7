// Start-up and end of the Linux host: SDL's video (or only its events) and the
// immediate process exit.
#include "host/linux/linux_host.h"

#include "host/linux/fatal_signals.h"

#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace mirvo::host {

namespace {

bool has_display() {
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && value[0] != '\0') return true;
    }
    return false;
}

bool has_video_driver(const char* name) {
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        if (std::strcmp(SDL_GetVideoDriver(i), name) == 0) return true;
    }
    return false;
}

// Without a display SDL would fail to start video; the offscreen driver keeps
// software drawing (and screenshots) working. Dummy is the fallback for an SDL
// built without it.
void choose_headless_driver() {
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    if ((chosen != nullptr && chosen[0] != '\0') || has_display()) return;
    if (has_video_driver("offscreen")) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    } else if (has_video_driver("dummy")) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
    }
}

}  // namespace

void LinuxHost::note_log_file(const std::string& path) { set_fatal_signal_log(path); }

LinuxHost::LinuxHost() {
    choose_headless_driver();
    // The process's signals are handled in signals.cpp; SDL keeps its hands off them.
    SDL_SetHintWithPriority(SDL_HINT_NO_SIGNAL_HANDLERS, "1", SDL_HINT_OVERRIDE);
    if (SDL_Init(SDL_INIT_VIDEO) == 0) {
        sdl_started_ = true;
        video_started_ = true;
        return;
    }
    std::fprintf(stderr, "mirvo: SDL video did not start (%s); message boxes go to stderr\n",
                 SDL_GetError());
    sdl_started_ = SDL_Init(SDL_INIT_EVENTS) == 0;
}

LinuxHost::~LinuxHost() {
    destroy_window();
    for (void* cursor : cursors_) SDL_FreeCursor(static_cast<SDL_Cursor*>(cursor));
    if (sdl_started_) SDL_Quit();
}

void LinuxHost::exit_process(int code) {
    // Other threads may still be running, so no static destructors or atexit
    // handlers: only the buffered output is written out.
    std::fflush(nullptr);
    _exit(code);
}

}  // namespace mirvo::host
