// The main window. Until the window is built, creating and destroying it succeed
// without a window, and the only message handled is the close request.
#include "platform/main_window.h"

#include "mirvo/event.h"
#include "runtime/lifecycle.h"
#include "runtime/program_binding.h"

namespace mirvo::platform {

bool create_main_window() { return true; }
void destroy_main_window() {}
void load_mouse_cursors() {}

void handle_window_message(const host::Message& message) {
    if (message.kind == host::MessageKind::Close) {
        CoreEvent event{};
        event.type = MV_EVENT_CLOSE;
        if (runtime::dispatch_event(event) != MV_CLOSE_KEEP_OPEN) runtime::Quit();
    }
}

}  // namespace mirvo::platform
