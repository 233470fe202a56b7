// The main window: creation for the applied parameters, its message handling,
// cursors and destruction.
#pragma once

#include "host/host.h"

namespace mirvo::platform {

bool create_main_window();
void destroy_main_window();
void load_mouse_cursors();
// The window procedure: handles one translated host message.
void handle_window_message(const host::Message& message);

}  // namespace mirvo::platform
