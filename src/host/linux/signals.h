// The process's signals on Linux, handled in one place: every interrupt,
// termination, hang-up or quit asks the main window to close, and the third of
// them within three seconds ends the process at once, for a game that no longer
// answers. A broken pipe and an exceeded file-size limit are caught, so the write
// fails and is reported like any failed write instead of ending the game.
#pragma once

#include <cstdint>
#include <functional>

namespace mirvo::host {

// Runs on the signal thread just before a forced end; it must not wait long for
// anything the main thread may hold (the core writes its last log line here).
// `why` says what made the end forced ("a third time within 3 seconds", "while a
// message box was open").
using ForcedEndHook = std::function<void(int signal, const char* why)>;

// Installs the handlers and starts the thread that acts on the signals. Call it
// once, first thing in main.
void start_signal_handling(ForcedEndHook before_forced_end);

// Close requests that arrived since the last call; poll_message turns each into a
// Close message.
int32_t take_close_requests();
// Whether close requests wait to be taken (the main loop's wait ends early for them).
bool close_requests_waiting();

// While a message box waits for its answer the main loop does not run, so a close
// request would wait with it: an interrupt or termination then ends the process at
// once (after the hook has written the last log line).
void set_message_box_open(bool open);

// Signals that count towards a forced end: every close request (see above).
// Exposed for tests: true when a signal at `now_ms` is the third within three
// seconds, given the times of the earlier ones (kept in `recent`, oldest first).
struct SignalTimes {
    int64_t recent[2] = {-1, -1};
    bool third_within(int64_t now_ms);
};

}  // namespace mirvo::host
