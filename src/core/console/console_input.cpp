// Console input: editing the command line, its history and completion, clipboard
// keys, scrolling, and entered lines sent on to the program.
#include "console/console_input.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "console/console_commands.h"
#include "console/console_state.h"
#include "mirvo/keys.h"
#include "platform/input_state.h"
#include "runtime/log.h"
#include "runtime/program_binding.h"
#include "services/extension_commands.h"

namespace mirvo::console {

namespace {

// Lines moved by one Page Up or Page Down press; scroll counts lines back from the newest, so Page
// Up adds and Page Down subtracts down to 0.
constexpr int32_t kPageLines = 4;

// The event types the console swallows while it is shown: characters, pointer, wheel, buttons and
// keys; anything else goes on from filter_event to the program.
bool is_console_input(int32_t type) {
    switch (type) {
        case MV_EVENT_CHAR:
        case MV_EVENT_POINTER_MOVE:
        case MV_EVENT_WHEEL:
        case MV_EVENT_BUTTON_UP:
        case MV_EVENT_BUTTON_DOWN:
        case MV_EVENT_KEY_DOWN:
        case MV_EVENT_KEY_UP:
            return true;
        default:
            return false;
    }
}

// Inserts what fits of `text` at the caret; characters below 32 are not typed.
void insert_text(ConsoleState& console, const std::string& text) {
    std::string typed;
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 32) typed += c;
    // room is what is left before kInputLimit, and the min keeps the subtraction from wrapping if
    // the line is already over it; e.g. a 508-character line and typed "abcd" keeps only "ab".
    const size_t room =
        static_cast<size_t>(kInputLimit) - std::min(console.input.size(), size_t{kInputLimit});
    typed.resize(std::min(typed.size(), room));
    // A stale or negative cursor is clamped into 0..input.size(), so the insert index is always
    // valid.
    const size_t at =
        std::min(static_cast<size_t>(std::max(console.cursor, 0)), console.input.size());
    console.input.insert(at, typed);
    console.cursor = static_cast<int32_t>(at + typed.size());
}

// Replaces the whole line, cut to kInputLimit characters, with the caret at its end; completion
// and history both use it.
void set_line(ConsoleState& console, const std::string& line) {
    console.input = line.substr(0, kInputLimit);
    console.cursor = static_cast<int32_t>(console.input.size());
}

// ASCII-only case folding, so completion ignores case without depending on the locale.
char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// True when typed is a case-insensitive prefix of name; an empty typed matches every name.
bool begins_with(const std::string& name, const std::string& typed) {
    if (typed.size() > name.size()) return false;
    for (size_t i = 0; i < typed.size(); ++i)
        if (upper(name[i]) != upper(typed[i])) return false;
    return true;
}

// Takes the first registered name, in the order added, that the line prefixes; an empty line
// therefore becomes the first name, and no match leaves the line untouched.
void complete(ConsoleState& console) {
    for (const std::string& name : console_commands()) {
        if (begins_with(name, console.input)) {
            set_line(console, name);
            return;
        }
    }
}

// Up: the first press keeps the unfinished line as the newest entry, then each
// press shows the next older entry, wrapping round to the newest.
void history_up(ConsoleState& console) {
    if (console.history.empty()) return;
    if (!console.browsing) {
        console.history.push_back(console.input);
        console.browsing = true;
        console.history_position = static_cast<int32_t>(console.history.size()) - 1;
    }
    const auto count = static_cast<int32_t>(console.history.size());
    // Adding count before the second modulo keeps the index non-negative, since % can give a
    // negative remainder; e.g. with entries a, b and the kept line x, presses show b, then a, then
    // wrap to x.
    console.history_position = ((console.history_position - 1) % count + count) % count;
    set_line(console, console.history[static_cast<size_t>(console.history_position)]);
}

// Down: the next newer entry, wrapping round to the oldest.
void history_down(ConsoleState& console) {
    // Down does nothing until Up has started browsing, so it never replaces a line being typed.
    if (console.history.empty() || !console.browsing) return;
    const auto count = static_cast<int32_t>(console.history.size());
    console.history_position = ((console.history_position + 1) % count + count) % count;
    set_line(console, console.history[static_cast<size_t>(console.history_position)]);
}

// Control+C: the whole log history, a line each, onto the clipboard.
void copy_log() {
    std::string text;
    // The text is built inside the callback, and the clipboard call is made only after the read
    // returns.
    runtime::read_log_history([&text](const std::deque<runtime::LogEntry>& history) {
        for (const runtime::LogEntry& entry : history) {
            text += entry.text;
            // Each entry ends with exactly one newline, empty entries included.
            if (entry.text.empty() || entry.text.back() != '\n') text += '\n';
        }
    });
    services::ExtensionCommand("Clipboard_SetText", text.c_str());
}

void paste(ConsoleState& console) {
    // paste_done allows one paste per hold of Control, so repeated V key-downs do not paste again;
    // releasing Control, or a key-down without it, clears the flag.
    if (console.paste_done) return;
    console.paste_done = true;
    if (const char* text = services::ExtensionCommand("Clipboard_GetText", nullptr))
        insert_text(console, text);
}

// Code 8 deletes the character before the caret, 13 submits the line, and any other code below 32
// is ignored.
void on_char(ConsoleState& console, int32_t character) {
    if (character == 8) {
        if (console.cursor > 0 && static_cast<size_t>(console.cursor) <= console.input.size()) {
            console.input.erase(static_cast<size_t>(console.cursor) - 1, 1);
            --console.cursor;
        }
    } else if (character == 13) {
        submit_line();
    } else if (character >= 32) {
        insert_text(console, std::string(1, static_cast<char>(character)));
    }
}

void on_key(ConsoleState& console, int32_t key) {
    // Control is read from the stored input state rather than from the event.
    const bool control = platform::stored_input_state(MV_KEY_CONTROL) != 0;
    if (!control) console.paste_done = false;
    const auto length = static_cast<int32_t>(console.input.size());
    switch (key) {
        case MV_KEY_TAB:
            // Tab completes only when Tab is not itself the console toggle.
            if (console.toggle_key != MV_KEY_TAB) complete(console);
            break;
        case MV_KEY_PAGE_UP:
            console.scroll += kPageLines;
            break;
        case MV_KEY_PAGE_DOWN:
            console.scroll = std::max(0, console.scroll - kPageLines);
            break;
        case MV_KEY_END:
            console.cursor = length;
            break;
        case MV_KEY_HOME:
            console.cursor = 0;
            break;
        case MV_KEY_LEFT:
            console.cursor = std::max(0, console.cursor - 1);
            break;
        case MV_KEY_RIGHT:
            console.cursor = std::min(length, console.cursor + 1);
            break;
        case MV_KEY_UP:
            history_up(console);
            break;
        case MV_KEY_DOWN:
            history_down(console);
            break;
        // Ctrl+V and Ctrl+C; without Control these key-downs do nothing here.
        case 'V':
            if (control) paste(console);
            break;
        case 'C':
            if (control) copy_log();
            break;
        default:
            break;
    }
}

}  // namespace

// Edge-triggered: the console flips only on the poll where the control goes from up to down,
// tracked in toggle_held; character toggles return at once because filter_event handles them.
void poll_console_toggle() {
    ConsoleState& console = console_state();
    if (console.toggle_key < kFirstNonCharacterCode) return;
    const bool held = platform::stored_input_state(console.toggle_key) != 0;
    // With the console disabled the result is always hidden, so a press can only close it.
    if (held && !console.toggle_held) set_console_shown(console_enabled() && !console.shown);
    console.toggle_held = held;
}

bool filter_event(const CoreEvent& event, int32_t& result) {
    ConsoleState& console = console_state();
    // A toggle that is a character; a pad button is polled instead, and none of its
    // code's bytes stands for a character.
    if (event.type == MV_EVENT_CHAR && console.toggle_key < kFirstNonCharacterCode &&
        (event.arg.i & 0xFF) == (console.toggle_key & 0xFF)) {
        // Result 0 with true means the toggle character never reaches the program, whether the
        // console opens or closes.
        set_console_shown(console_enabled() && !console.shown);
        result = 0;
        return true;
    }
    // A hidden console, or an event type outside is_console_input, lets the event go on to the
    // program.
    if (!console.shown || !is_console_input(event.type)) return false;
    console_input(event);
    result = 1;
    return true;
}

void console_input(const CoreEvent& event) {
    ConsoleState& console = console_state();
    switch (event.type) {
        case MV_EVENT_CHAR:
            // Only the low byte of the character code is used.
            on_char(console, event.arg.i & 0xFF);
            break;
        case MV_EVENT_KEY_DOWN:
            on_key(console, event.arg.i);
            break;
        case MV_EVENT_KEY_UP:
            // Releasing Control re-arms Ctrl+V.
            if (event.arg.i == MV_KEY_CONTROL) console.paste_done = false;
            break;
        case MV_EVENT_WHEEL:
            // Each 120 of wheel delta is one line, and integer division drops partial steps (60
            // gives 0); scroll never goes below 0.
            console.scroll = std::max(0, console.scroll + event.wheel / 120);
            break;
        default:
            break;
    }
}

void submit_line() {
    ConsoleState& console = console_state();
    // The line is copied before the input is cleared below.
    const std::string line = console.input;
    runtime::Print("%s", line.c_str());
    // While browsing, the last history entry is the kept unfinished line; it is dropped before the
    // submitted line is appended, so the history holds only submitted lines.
    if (console.browsing) {
        console.history.pop_back();
        console.browsing = false;
    }
    console.history.push_back(line);
    console.history_position = static_cast<int32_t>(console.history.size());
    console.input.clear();
    console.cursor = 0;

    // The program reads the text during the call only; it gets a copy of its own.
    char text[kInputLimit + 2];
    // 512 bytes hold a full 510-character line plus its terminator, and snprintf truncates
    // anything longer.
    std::snprintf(text, sizeof text, "%s", line.c_str());
    CoreEvent event{};
    event.type = MV_EVENT_CONSOLE_COMMAND;
    event.arg.p = text;
    // Console command events are not console input types, so filter_event passes this one on to
    // the program even while the console is shown.
    runtime::dispatch_event(event);
}

}  // namespace mirvo::console
