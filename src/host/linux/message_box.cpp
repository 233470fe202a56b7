// Modal message boxes through SDL, or on standard error when nobody can answer.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/linux/linux_host.h"
#include "host/linux/signals.h"

namespace mirvo::host {

namespace {

struct BoxButton {
    const char* label;
    BoxAnswer answer;
};

std::vector<BoxButton> buttons_of(BoxButtons buttons) {
    switch (buttons) {
        case BoxButtons::OkCancel:
            return {{"OK", BoxAnswer::Ok}, {"Cancel", BoxAnswer::Cancel}};
        case BoxButtons::YesNoCancel:
            return {{"Yes", BoxAnswer::Yes}, {"No", BoxAnswer::No}, {"Cancel", BoxAnswer::Cancel}};
        case BoxButtons::Ok:
            break;
    }
    return {{"OK", BoxAnswer::Ok}};
}

// Escape (and closing the box) answers Cancel, or OK when that is the only button.
size_t escape_button(const std::vector<BoxButton>& buttons) {
    for (size_t i = 0; i < buttons.size(); ++i) {
        if (buttons[i].answer == BoxAnswer::Cancel) return i;
    }
    return 0;
}

bool noninteractive_requested() {
    const char* value = std::getenv("MIRVO_NONINTERACTIVE");
    return value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
}

// A headless run must not wait: the box is written out and its first button taken.
BoxAnswer write_box(const std::string& title, const std::string& text,
                    const std::vector<BoxButton>& buttons) {
    const std::string line = "[" + title + "] " + text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    return buttons.front().answer;
}

// Marks a box as open for the signal handling while it waits for its answer.
class OpenBox {
public:
    OpenBox() { set_message_box_open(true); }
    ~OpenBox() { set_message_box_open(false); }
    OpenBox(const OpenBox&) = delete;
    OpenBox& operator=(const OpenBox&) = delete;
};

}  // namespace

bool LinuxHost::interactive() const {
    if (noninteractive_requested() || !video_started_) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && std::strcmp(driver, "offscreen") != 0 &&
           std::strcmp(driver, "dummy") != 0;
}

BoxAnswer LinuxHost::message_box(const std::string& title, const std::string& text,
                                 BoxButtons buttons, BoxIcon icon) {
    const std::vector<BoxButton> choices = buttons_of(buttons);
    if (!interactive()) return write_box(title, text, choices);

    const size_t escape = escape_button(choices);
    std::vector<SDL_MessageBoxButtonData> data(choices.size());
    for (size_t i = 0; i < choices.size(); ++i) {
        data[i].flags = 0;
        if (i == 0) data[i].flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (i == escape) data[i].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        data[i].buttonid = static_cast<int>(i);
        data[i].text = choices[i].label;
    }
    SDL_MessageBoxData box{};
    box.flags = (icon == BoxIcon::Warning ? SDL_MESSAGEBOX_WARNING : SDL_MESSAGEBOX_INFORMATION) |
                SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    // Owned by the main window, so it opens above it (a full-screen game would
    // hide it otherwise); a box from another thread (a non-blocking popup) has no
    // owner, as SDL windows belong to the thread that made them.
    if (window_thread_.load() != 0 && window_thread_.load() == current_thread_id()) box.window = window_;
    box.title = title.c_str();
    box.message = text.c_str();
    box.numbuttons = static_cast<int>(data.size());
    box.buttons = data.data();

    int pressed = -1;
    int shown;
    {
        OpenBox open;
        shown = SDL_ShowMessageBox(&box, &pressed);
    }
    if (shown != 0) return write_box(title, text, choices);
    // Closing the box without a button (-1) counts as Escape.
    if (pressed < 0 || static_cast<size_t>(pressed) >= choices.size())
        return choices[escape].answer;
    return choices[static_cast<size_t>(pressed)].answer;
}

}  // namespace mirvo::host
