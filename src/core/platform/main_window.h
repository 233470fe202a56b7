// The main window: creation for the applied parameters, the window procedure,
// activation, and the named cursors.
#pragma once

#include <cstdint>

#include "host/host.h"

namespace mirvo::platform {

bool create_main_window();
void destroy_main_window();
// The renderer gave the window the applied size: the host keeps that size (and the
// maximise-box rule of that size) from now on.
void keep_main_window_size();
// The screen rectangle a full-screen window was created with.
host::WindowRect saved_window_rect();

// Fills the cursor table (14 named cursors of 32 entries).
void load_mouse_cursors();
// Interface slot 21: shows the named cursor; returns the cursor shown before.
void* SetMouseCursor(const char* name);

// The window procedure: handles one translated host message. Returns the
// message's result (kDefaultProcessing where the system's own handling applies).
constexpr int32_t kDefaultProcessing = -1;
int32_t handle_window_message(const host::Message& message);

// Activation of the main window, with its events and key release.
void set_active(bool active);

}  // namespace mirvo::platform
