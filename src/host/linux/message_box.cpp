// Modal message boxes through SDL, or on standard error when nobody can answer.
#include <SDL.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/linux/linux_host.h"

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

// While a box waits for its answer, SDL's own loop does not run and the interrupt or
// termination signal it would turn into a close request would be lost: the process
// would hang on the box. During the box the signal ends the process at once. Every
// log line is written and closed as it is logged, so nothing of the log is lost.
void end_on_signal(int signal_number) {
    static const char text[] = "mirvo: interrupted while a message box was open\n";
    ssize_t ignored = write(STDERR_FILENO, text, sizeof text - 1);
    (void)ignored;
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

class SignalsEndTheProcess {
public:
    SignalsEndTheProcess() {
        struct sigaction action {};
        action.sa_handler = end_on_signal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &previous_interrupt_);
        sigaction(SIGTERM, &action, &previous_terminate_);
    }
    ~SignalsEndTheProcess() {
        sigaction(SIGINT, &previous_interrupt_, nullptr);
        sigaction(SIGTERM, &previous_terminate_, nullptr);
    }
    SignalsEndTheProcess(const SignalsEndTheProcess&) = delete;
    SignalsEndTheProcess& operator=(const SignalsEndTheProcess&) = delete;

private:
    struct sigaction previous_interrupt_ {};
    struct sigaction previous_terminate_ {};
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
    box.title = title.c_str();
    box.message = text.c_str();
    box.numbuttons = static_cast<int>(data.size());
    box.buttons = data.data();

    int pressed = -1;
    int shown;
    {
        SignalsEndTheProcess signals;
        shown = SDL_ShowMessageBox(&box, &pressed);
    }
    if (shown != 0) return write_box(title, text, choices);
    // Closing the box without a button (-1) counts as Escape.
    if (pressed < 0 || static_cast<size_t>(pressed) >= choices.size())
        return choices[escape].answer;
    return choices[static_cast<size_t>(pressed)].answer;
}

}  // namespace mirvo::host
