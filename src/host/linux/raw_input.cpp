// The Linux host's raw mouse input: X Input 2 on the X display SDL shows the
// window on, drained beside SDL's events while the window is active.
#include <cstring>
#include <string>

#include "host/linux/linux_host.h"

// After the host's own headers: the system window header brings in Xlib's macros.
#include <SDL.h>
#include <SDL_syswm.h>

namespace mirvo::host {

RawInputSource* LinuxHost::open_raw_input() {
    if (raw_input_ != nullptr) return raw_input_.get();
    // Raw input needs X itself: not the offscreen driver, nor Wayland.
    const char* driver = video_started_ ? SDL_GetCurrentVideoDriver() : nullptr;
    if (driver == nullptr || std::strcmp(driver, "x11") != 0) return nullptr;
    std::string display_name;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window_ != nullptr && SDL_GetWindowWMInfo(window_, &info) &&
        info.subsystem == SDL_SYSWM_X11)
        display_name = DisplayString(info.info.x11.display);
    raw_input_ = Xi2RawInput::open(display_name.empty() ? nullptr : display_name.c_str());
    return raw_input_.get();
}

void LinuxHost::close_raw_input() {
    raw_input_.reset();
}

void LinuxHost::drain_raw_input() {
    if (raw_input_ == nullptr) return;
    // Raw input belongs to the focused application: records made while the window
    // is inactive are read and dropped.
    const bool active = events_.window_active();
    while (auto record = raw_input_->poll())
        if (active) pending_.push_back(make_raw_input_message(*record));
}

}  // namespace mirvo::host
