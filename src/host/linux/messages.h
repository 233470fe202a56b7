// Translation of SDL events into the few window messages the core handles.
#pragma once

#include <optional>

#include "host/host.h"

union SDL_Event;

namespace mirvo::host {

// Turns SDL events into messages. SDL reports an interrupt or termination signal
// as SDL_QUIT, and also sends SDL_QUIT right after the last window was closed; the
// translator keeps enough state to give each of these its one meaning.
class EventTranslator {
  public:
    // The message for the event, or nothing when the core has no use for it.
    std::optional<Message> translate(const SDL_Event& event);

  private:
    std::optional<Message> on_quit();
    std::optional<Message> on_window_close();

    bool signal_close_sent_ = false;  // an SDL_QUIT has already become Close
    bool quit_after_close_ = false;   // SDL will follow a window close with SDL_QUIT
};

}  // namespace mirvo::host
