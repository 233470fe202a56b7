// The main routine: initialisation, then the paced loop that drains window
// messages, waits for the frame time and runs one frame, until quit is set.
#include <algorithm>
#include <cstdint>

#include "host/host.h"
#include "platform/main_window.h"
#include "platform/raw_input.h"
#include "render/frame.h"
#include "runtime/core_state.h"
#include "runtime/lifecycle.h"

namespace mirvo::runtime {

namespace {

// The longest wait between two frames, whatever the program's frame time: a close
// request is acted on within it, and a frame time of minutes cannot stall the game.
constexpr int64_t kLongestFrameMs = 1000;

void drain_window_messages() {
    host::Host& host = host::current();
    while (auto message = host.poll_message()) {
        if (message->kind == host::MessageKind::Quit) break;  // ends draining, not the loop
        platform::handle_window_message(*message);
    }
}

}  // namespace

int main_routine() {
    host::Host& host = host::current();
    if (!initialise()) {
        host.message_box("MIRVO", "Core initialization failed.", host::BoxButtons::Ok,
                         host::BoxIcon::Warning);
        return 1;
    }
    CoreState& state = core();
    if (state.program_init_failed) {
        shutdown();
        return 1;
    }
    platform::load_mouse_cursors();
    state.raw_input_ready = program()->multitouch ? platform::SetupRawInput() : false;

    uint32_t previous = host.now_ms();
    do {
        drain_window_messages();

        // The program may change frame_ms at any time; it is read every iteration.
        // The wait ends early for a close request or a quit, so that shutdown starts
        // without waiting out the frame time.
        const int64_t frame_ms = std::min<int64_t>(program()->frame_ms, kLongestFrameMs);
        uint32_t now = host.now_ms();
        bool cut_short = false;
        while (static_cast<int64_t>(now - previous) < frame_ms - 2) {
            if (state.quit || host.close_waiting()) {
                cut_short = true;
                break;
            }
            host.sleep_ms(1);
            now = host.now_ms();
        }
        while (!cut_short && static_cast<int64_t>(now - previous) < frame_ms) now = host.now_ms();

        render::MVI_Frame(static_cast<int32_t>(now - previous));
        if (!state.active) host.sleep_ms(15);
        previous = now;
    } while (!state.quit);

    shutdown();
    return 0;
}

}  // namespace mirvo::runtime
