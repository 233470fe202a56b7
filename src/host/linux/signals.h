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
using ForcedEndHook = std::function<void(int signal)>;

// Installs the handlers and starts the thread that acts on the signals. Call it
// once, first thing in main.
void start_signal_handling(ForcedEndHook before_forced_end);

// Close requests that arrived since the last call; poll_message turns each into a
// Close message.
int32_t take_close_requests();
// Whether close requests wait to be taken (the main loop's wait ends early for them).
bool close_requests_waiting();

// Signals that count towards a forced end: every close request (see above).
// Exposed for tests: true when a signal at `now_ms` is the third within three
// seconds, given the times of the earlier ones (kept in `recent`, oldest first).
struct SignalTimes {
    int64_t recent[2] = {-1, -1};
    bool third_within(int64_t now_ms);
};

}  // namespace mirvo::host
