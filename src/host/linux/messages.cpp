// The host's message queue: SDL events polled and translated into window messages.
#include "host/linux/messages.h"

#include <SDL.h>

#include "host/linux/linux_host.h"

namespace mirvo::host {

namespace {
Message message_of(MessageKind kind) {
    Message message;
    message.kind = kind;
    return message;
}
}  // namespace

std::optional<Message> EventTranslator::translate(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            return on_quit();
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) return on_window_close();
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

std::optional<Message> EventTranslator::on_quit() {
    // The SDL_QUIT that trails a window close repeats that close: the core already
    // has its Close, so this one only ends the draining.
    if (quit_after_close_) {
        quit_after_close_ = false;
        return message_of(MessageKind::Quit);
    }
    // The first interrupt or termination asks the window to close; a repeated one
    // must not start a second close.
    if (!signal_close_sent_) {
        signal_close_sent_ = true;
        return message_of(MessageKind::Close);
    }
    return message_of(MessageKind::Quit);
}

std::optional<Message> EventTranslator::on_window_close() {
    // The host has one window, so its close is always the last one; SDL then sends
    // SDL_QUIT unless told not to.
    quit_after_close_ = SDL_GetHintBoolean(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, SDL_TRUE);
    return message_of(MessageKind::Close);
}

std::optional<Message> LinuxHost::poll_message() {
    if (!sdl_started_) return std::nullopt;
    // SDL_PollEvent pumps only once per cycle of polls that ends with an empty
    // answer, so a caller that stops early would miss new events on its next
    // call. Take what is queued and pump whenever the queue runs dry instead.
    bool pumped = false;
    SDL_Event event;
    for (;;) {
        if (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) <= 0) {
            if (pumped) return std::nullopt;
            SDL_PumpEvents();
            pumped = true;
            continue;
        }
        if (auto message = events_.translate(event)) return message;
    }
}

}  // namespace mirvo::host
