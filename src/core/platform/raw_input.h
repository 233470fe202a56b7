// Raw multi-mouse input: every physical mouse moves a pointer of its own, with its
// own row of input codes, and reaches the program as events of pointer 1 to 10.
#pragma once

#include <cstdint>

#include "host/host.h"

namespace mirvo::platform {

constexpr int32_t kMaxRawMice = 10;

// Opens the host's raw input, takes the mice among the first 10 listed devices and
// registers for their records; the main routine keeps the result in raw_input_ready.
bool SetupRawInput();
// One record from the window procedure: the mouse's movement, then its buttons.
void HandleRawInput(const host::RawMouseRecord& record);
// Moves raw mouse n (1 to 10) by dx, dy device counts.
void RawMouseMove(int32_t n, int32_t dx, int32_t dy);
// A button of raw mouse n; code is the system mouse's code of that button (510 to 517).
void RawMouseButton(int32_t n, int32_t code, bool pressed);
// Forgets the mice and closes the host's raw input.
void ResetRawInput();
// The "RawInput" "Refresh" extension command: ResetRawInput, then SetupRawInput.
bool refresh_raw_input();

// Raw input as it is while set up; for the window procedure and tests.
bool raw_input_set_up();
int32_t raw_mouse_count();

// Forgets the state of an earlier run without touching the host (a new run).
void forget_raw_input();

}  // namespace mirvo::platform
