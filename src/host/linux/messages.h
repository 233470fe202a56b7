// Translation of SDL events into the window messages the core handles.
#pragma once

#include <cstdint>
#include <deque>
#include <utility>

#include "host/host.h"

union SDL_Event;
struct SDL_Window;

namespace mirvo::host {

// Turns SDL events into messages; one event may give several (a key and the
// control character it types). SDL sends SDL_QUIT right after the last window
// was closed, which repeats that close; any other SDL_QUIT asks for a close.
// The process's signals do not pass through SDL (see signals.h).
class EventTranslator {
public:
    void translate(const SDL_Event& event, std::deque<Message>& out);

    // The window whose events are translated, and the client size it must keep
    // (a drag to another size is undone: only maximising means something). Called
    // again for the same window when the core gives it another size.
    void set_window(SDL_Window* window, int32_t width, int32_t height, bool resizable);
    // The window has the focus and is not minimised, as the events so far tell.
    bool window_active() const { return focused_ && !minimised_; }

private:
    void on_quit(std::deque<Message>& out);
    void on_window_event(const SDL_Event& event, std::deque<Message>& out);
    void on_key(const SDL_Event& event, std::deque<Message>& out);
    void on_text(const char* utf8, std::deque<Message>& out);
    // A position in window pixels as a position in the back buffer.
    std::pair<int32_t, int32_t> to_back_buffer(int32_t x, int32_t y) const;

    bool quit_after_close_ = false;   // SDL will follow a window close with SDL_QUIT
    bool in_drop_ = false;            // between a drop's begin and its completion
    bool drop_reported_ = false;      // the drop's first file went out
    bool focused_ = false;
    bool minimised_ = false;
    bool maximised_ = false;
    SDL_Window* window_ = nullptr;
    int32_t width_ = 0;
    int32_t height_ = 0;
    bool resizable_ = false;
};

}  // namespace mirvo::host
