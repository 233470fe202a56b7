// The one main window: an SDL window laid out as the core asks, with our icon.
#include <SDL.h>

#include <algorithm>

#include "host/codepage.h"
#include "host/linux/linux_host.h"

// After the host's headers: Xlib's macros (None, Status) would clash with them.
#include <SDL_syswm.h>
#include <X11/Xutil.h>

namespace mirvo::host {

namespace {

// The window icon: a 32x32 picture of two facing triangles (a mirrored "M"),
// made here so the executable needs no image file.
SDL_Surface* make_icon() {
    constexpr int kSize = 32;
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, kSize, kSize, 32, SDL_PIXELFORMAT_RGBA32);
    if (icon == nullptr) return nullptr;
    auto* pixels = static_cast<uint32_t*>(icon->pixels);
    const uint32_t clear = SDL_MapRGBA(icon->format, 0, 0, 0, 0);
    const uint32_t left = SDL_MapRGBA(icon->format, 40, 170, 230, 255);
    const uint32_t right = SDL_MapRGBA(icon->format, 250, 160, 40, 255);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            int row = kSize - 1 - y;  // triangles stand on the bottom edge
            bool in_left = x >= 2 && x < 16 && row < (x - 2) * 2 + 4 && y >= 4;
            bool in_right = x >= 16 && x < 30 && row < (29 - x) * 2 + 4 && y >= 4;
            pixels[y * icon->pitch / 4 + x] = in_left ? left : in_right ? right : clear;
        }
    }
    return icon;
}

// Docks and window rules group windows by their X class: the program's id rather
// than the executable's name. Set before the window is first shown, when window
// managers read it.
void set_window_class(SDL_Window* window, const std::string& name) {
    if (name.empty()) return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    std::string res_name = name, res_class = name;
    XClassHint hint;
    hint.res_name = res_name.data();
    hint.res_class = res_class.data();
    XSetClassHint(info.info.x11.display, info.info.x11.window, &hint);
}

}  // namespace

bool LinuxHost::create_window(const WindowSpec& spec) {
    if (!video_started_ || window_ != nullptr) return window_ != nullptr;
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (spec.fullscreen) flags |= SDL_WINDOW_FULLSCREEN;
    if (spec.borderless) flags |= SDL_WINDOW_BORDERLESS;
    if (spec.maximise_box && !spec.fullscreen) flags |= SDL_WINDOW_RESIZABLE;

    // The core places the outer frame; SDL places the client area inside it. A
    // full-screen window goes to the display at the layout's origin.
    FrameMetrics frame = frame_metrics();
    int x = spec.fullscreen ? spec.x : spec.x + (spec.borderless ? 0 : frame.frame_width);
    int y = spec.fullscreen ? spec.y : spec.y + (spec.borderless ? 0 : frame.caption_height + frame.frame_height);
    // A renderer that draws with OpenGL asks for an OpenGL window through this hint
    // (MV_RI_GL_WINDOW_HINT of mirvo/ri_gl.h) when it is loaded. Without a usable
    // OpenGL the window is made plain, and that renderer's start-up then fails.
    const bool opengl = SDL_GetHintBoolean("MIRVO_WINDOW_OPENGL", SDL_FALSE) == SDL_TRUE;
    window_ = SDL_CreateWindow(cp1252_to_utf8(spec.title).c_str(), x, y, spec.client_width,
                               spec.client_height, flags | (opengl ? SDL_WINDOW_OPENGL : 0));
    if (window_ == nullptr && opengl)
        window_ = SDL_CreateWindow(cp1252_to_utf8(spec.title).c_str(), x, y, spec.client_width,
                                   spec.client_height, flags);
    if (window_ == nullptr) return false;
    window_thread_ = current_thread_id();
    if (SDL_Surface* icon = make_icon()) {
        SDL_SetWindowIcon(window_, icon);
        SDL_FreeSurface(icon);
    }
    set_window_class(window_, spec.class_name);
    Uint8 drops = spec.accept_dropped_files ? SDL_ENABLE : SDL_DISABLE;
    for (Uint32 type : {SDL_DROPFILE, SDL_DROPTEXT, SDL_DROPBEGIN, SDL_DROPCOMPLETE}) SDL_EventState(type, drops);
    events_.set_window(window_, spec.client_width, spec.client_height, (flags & SDL_WINDOW_RESIZABLE) != 0);

    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
    return true;
}

void LinuxHost::destroy_window() {
    if (window_ == nullptr) return;
    events_.set_window(nullptr, 0, 0, false);
    window_thread_ = 0;
    SDL_DestroyWindow(window_);
    window_ = nullptr;
}

void* LinuxHost::native_window() { return window_; }

void LinuxHost::keep_window_layout(const WindowSpec& spec) {
    if (window_ == nullptr) return;
    const bool resizable = spec.maximise_box && !spec.fullscreen;
    SDL_SetWindowResizable(window_, resizable ? SDL_TRUE : SDL_FALSE);
    events_.set_window(window_, spec.client_width, spec.client_height, resizable);
}

FrameMetrics LinuxHost::frame_metrics() {
    FrameMetrics metrics;  // the fixed sizes, for when SDL cannot tell
    int top = 0, left = 0, bottom = 0, right = 0;
    if (window_ != nullptr && SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) == 0 &&
        top > 0 && left > 0 && top >= bottom) {
        metrics.frame_width = left;
        metrics.frame_height = bottom;
        metrics.caption_height = top - bottom;
    }
    return metrics;
}

ScreenSize LinuxHost::screen_size() {
    if (!video_started_) return {};
    const int display = window_ != nullptr ? std::max(0, SDL_GetWindowDisplayIndex(window_)) : 0;
    SDL_DisplayMode mode;
    SDL_Rect bounds{};
    if (SDL_GetDesktopDisplayMode(display, &mode) != 0) return {};
    if (SDL_GetDisplayBounds(display, &bounds) != 0) bounds = SDL_Rect{0, 0, mode.w, mode.h};
    return {mode.w, mode.h, bounds.x, bounds.y};
}

}  // namespace mirvo::host
