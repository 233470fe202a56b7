// The console's share of event dispatch: the toggle character, and the keyboard
// and pointer input it takes while it is shown; and the lines it hands on.
#pragma once

#include <cstdint>

#include "mirvo/event.h"

namespace mirvo::console {

// Looks at an event before the program does. True when the console kept it; the
// dispatch then ends with `result`. The toggle character is always kept (result
// 0); while the console is shown it keeps the keyboard and pointer events (result
// 1). Events of the window and the renderer, and entered lines, go on.
bool filter_event(const CoreEvent& event, int32_t& result);

// Toggle codes from here on (gamepad buttons, from 800) are controls without a
// character: the frame polls them.
constexpr int32_t kFirstNonCharacterCode = 256;
// Toggles the console on the press of a toggle control that is not a character (a
// gamepad button), read from the input state; the frame calls it once.
void poll_console_toggle();

// What the console does with one event it keeps while shown.
void console_input(const CoreEvent& event);

// Enters the command line: logs it, keeps it in the history and sends it to the
// program as a console command event; the line is then empty.
void submit_line();

}  // namespace mirvo::console
