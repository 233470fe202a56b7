// The host's message queue: SDL events polled and translated into window messages.
#include "host/linux/messages.h"

#include <SDL.h>

#include "host/codepage.h"
#include "host/linux/keymap.h"
#include "host/linux/linux_host.h"
#include "host/linux/signals.h"

namespace mirvo::host {

void EventTranslator::set_window(SDL_Window* window, int32_t width, int32_t height, bool resizable) {
    const bool same_window = window != nullptr && window == window_;
    window_ = window;
    width_ = width;
    height_ = height;
    resizable_ = resizable;
    if (same_window) return;  // a new layout for the window: its state stays
    focused_ = window != nullptr;
    minimised_ = maximised_ = false;
}

void EventTranslator::translate(const SDL_Event& event, std::deque<Message>& out) {
    switch (event.type) {
        case SDL_QUIT:
            on_quit(out);
            break;
        case SDL_WINDOWEVENT:
            on_window_event(event, out);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            on_key(event, out);
            break;
        case SDL_TEXTINPUT:
            on_text(event.text.text, out);
            break;
        case SDL_MOUSEMOTION: {
            auto [x, y] = to_back_buffer(event.motion.x, event.motion.y);
            out.push_back(make_message(MessageKind::MouseMove, x, y));
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            int32_t button = event.button.button == SDL_BUTTON_LEFT     ? 0
                             : event.button.button == SDL_BUTTON_RIGHT  ? 1
                             : event.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                        : -1;
            if (button < 0) break;
            auto kind = event.type == SDL_MOUSEBUTTONDOWN ? MessageKind::ButtonDown : MessageKind::ButtonUp;
            auto [x, y] = to_back_buffer(event.button.x, event.button.y);
            out.push_back(make_message(kind, x, y, button));
            break;
        }
        case SDL_MOUSEWHEEL: {
            int32_t notches = event.wheel.y;
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
            if (notches != 0) out.push_back(make_message(MessageKind::Wheel, 0, 0, notches * 120));
            break;
        }
        case SDL_DROPBEGIN:
            in_drop_ = true;
            drop_reported_ = false;
            break;
        case SDL_DROPFILE:
            // One event a file; only the first file of a drop is reported.
            if (!in_drop_ || !drop_reported_) {
                out.push_back(make_message(MessageKind::DropFile, 0, 0, 0, event.drop.file));
                drop_reported_ = true;
            }
            SDL_free(event.drop.file);
            break;
        case SDL_DROPTEXT:
            SDL_free(event.drop.file);
            break;
        case SDL_DROPCOMPLETE:
            in_drop_ = false;
            drop_reported_ = false;
            break;
        default:
            break;
    }
}

std::pair<int32_t, int32_t> EventTranslator::to_back_buffer(int32_t x, int32_t y) const {
    // The frame is presented stretched over the whole window (a full-screen mode
    // of another size than the back buffer): positions go back the same way, so
    // the core gets back-buffer pixels as it expects.
    if (window_ == nullptr || width_ <= 0 || height_ <= 0) return {x, y};
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    if (w <= 0 || h <= 0 || (w == width_ && h == height_)) return {x, y};
    return {static_cast<int32_t>(int64_t{x} * width_ / w), static_cast<int32_t>(int64_t{y} * height_ / h)};
}

void EventTranslator::on_quit(std::deque<Message>& out) {
    // The SDL_QUIT that trails a window close repeats that close: the core already
    // has its Close, so this one only ends the draining.
    if (quit_after_close_) {
        quit_after_close_ = false;
        out.push_back(make_message(MessageKind::Quit));
        return;
    }
    // Any other SDL_QUIT (the session ending, say) asks the window to close, as
    // the process's signals do (see signals.h).
    out.push_back(make_message(MessageKind::Close));
}

void EventTranslator::on_window_event(const SDL_Event& event, std::deque<Message>& out) {
    switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            // The host has one window, so its close is always the last one; SDL
            // then sends SDL_QUIT unless told not to.
            quit_after_close_ = SDL_GetHintBoolean(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, SDL_TRUE);
            out.push_back(make_message(MessageKind::Close));
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_RESTORED: {
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) focused_ = true;
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) focused_ = false;
            if (event.window.event == SDL_WINDOWEVENT_MINIMIZED) minimised_ = true;
            if (event.window.event == SDL_WINDOWEVENT_RESTORED) minimised_ = maximised_ = false;
            out.push_back(make_message(MessageKind::Activate, focused_ ? 1 : 0, minimised_ ? 1 : 0));
            break;
        }
        case SDL_WINDOWEVENT_MAXIMIZED: {
            maximised_ = true;
            int w = 0, h = 0;
            if (window_ != nullptr) SDL_GetWindowSize(window_, &w, &h);
            out.push_back(make_message(MessageKind::Maximize, w, h));
            break;
        }
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
            // A drag to another size is undone; a maximised window keeps its size
            // until the core answers the maximise.
            bool fullscreen = window_ != nullptr && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
            if (window_ != nullptr && resizable_ && !maximised_ && !fullscreen &&
                (event.window.data1 != width_ || event.window.data2 != height_))
                SDL_SetWindowSize(window_, width_, height_);
            break;
        }
        default:
            break;
    }
}

void EventTranslator::on_key(const SDL_Event& event, std::deque<Message>& out) {
    const SDL_Keysym& key = event.key.keysym;
    int32_t vk = virtual_key_of(key);
    if (vk == 0) return;
    bool down = event.type == SDL_KEYDOWN;
    bool alt = (key.mod & KMOD_ALT) != 0 || vk == 0x12;
    MessageKind kind = alt ? (down ? MessageKind::SysKeyDown : MessageKind::SysKeyUp)
                           : (down ? MessageKind::KeyDown : MessageKind::KeyUp);
    out.push_back(make_message(kind, vk));
    if (!down || alt) return;

    // Characters that the system also sends for keys, which text input never carries.
    int32_t character = 0;
    if (vk == 0x08 || vk == 0x09 || vk == 0x0D || vk == 0x1B) character = vk;
    if ((key.mod & KMOD_CTRL) != 0 && vk >= 'A' && vk <= 'Z') character = vk - 'A' + 1;
    if (character != 0) out.push_back(make_message(MessageKind::Char, character));
}

void EventTranslator::on_text(const char* utf8, std::deque<Message>& out) {
    // Each character as its Windows-1252 byte; characters the code page lacks are
    // not typed at all rather than typed as something else.
    std::string text = utf8;
    size_t i = 0;
    while (i < text.size()) {
        size_t length = 1;
        auto lead = static_cast<unsigned char>(text[i]);
        if (lead >= 0xF0) length = 4;
        else if (lead >= 0xE0) length = 3;
        else if (lead >= 0xC0) length = 2;
        std::string one = utf8_to_cp1252(text.substr(i, length));
        if (one.size() == 1 && !(one[0] == '?' && text[i] != '?'))
            out.push_back(make_message(MessageKind::Char, static_cast<unsigned char>(one[0])));
        i += length;
    }
}

bool LinuxHost::close_waiting() {
    if (close_requests_waiting()) return true;
    for (const Message& message : pending_)
        if (message.kind == MessageKind::Close) return true;
    if (!sdl_started_) return false;
    SDL_PumpEvents();
    if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0) return true;
    SDL_Event events[16];
    const int count = SDL_PeepEvents(events, 16, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
    for (int i = 0; i < count; ++i)
        if (events[i].window.event == SDL_WINDOWEVENT_CLOSE) return true;
    return false;
}

std::optional<Message> LinuxHost::poll_message() {
    for (int32_t requests = take_close_requests(); requests > 0; --requests)
        pending_.push_back(make_message(MessageKind::Close));
    // SDL_PollEvent pumps only once per cycle of polls that ends with an empty
    // answer, so a caller that stops early would miss new events on its next
    // call. Take what is queued and pump whenever the queue runs dry instead.
    bool pumped = !sdl_started_;
    SDL_Event event;
    while (pending_.empty()) {
        if (!sdl_started_ || SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) <= 0) {
            if (pumped) return std::nullopt;
            SDL_PumpEvents();
            pumped = true;
            drain_raw_input();
            continue;
        }
        events_.translate(event, pending_);
    }
    Message message = std::move(pending_.front());
    pending_.pop_front();
    return message;
}

}  // namespace mirvo::host
