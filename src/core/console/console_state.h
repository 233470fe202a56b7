// The developer console's state: shown or not, its slide and caret timers, the
// command line, the command history and the font it draws with. It lives as long
// as the log: opening the log resets it and closing the log closes it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mirvo/font.h"

namespace mirvo::console {

// The command line keeps at most this many characters.
constexpr int32_t kInputLimit = 510;

struct ConsoleState {
    bool shown = false;
    float fade = 0.0f;                 // 0 hidden .. 1 fully down
    float blink = 0.0f;                // caret timer, wraps at 1
    int32_t scroll = 0;                // lines scrolled back from the newest
    std::string input;                 // the command line
    int32_t cursor = 0;                // caret position in `input`
    std::vector<std::string> history;  // submitted lines, oldest first
    int32_t history_position = 0;      // the entry the up and down keys move from
    bool browsing = false;             // the unfinished line is kept as the history's last entry
    bool paste_done = false;           // Ctrl+V pasted during this hold of Control
    int32_t toggle_key = 167;
    bool toggle_held = false;  // a toggle control without a character was down at the last poll
    Font* font = nullptr;
    bool font_fetched = false;
};

ConsoleState& console_state();

// The console exists only while the log is open (the boot setting "console").
bool console_enabled();

// A fresh console with the configured toggle key, and fresh overlays (the log is
// being opened: a new run).
void reset_console(int32_t toggle_key);
// Hides the console and forgets its font and history (the log is closing).
void close_console();

// Shows or hides the console and mirrors it into the program's console_visible.
void set_console_shown(bool shown);

// The console's font, fetched once: "core/console.mft", or the font table's first
// font when that one has no glyph height. Null when neither exists.
Font* console_font();
// The first font of the font table that can draw, or null.
Font* first_font();

}  // namespace mirvo::console
