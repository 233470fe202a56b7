// The input tables: 2048 integer states and 2048 float values by input code, and
// the pointer events of the system mouse on their way to the program.
#pragma once

#include <cstdint>

#include "mirvo/event.h"

namespace mirvo::platform {

constexpr int32_t kInputCodes = 2048;

// Interface slots 50 to 53. Codes outside 0 to 2047 read as 0 and are never written.
int32_t GetInputState(int32_t code);
void SetInputState(int32_t code, int32_t state);
float GetInputValue(int32_t code);
void SetInputValue(int32_t code, float value);

// A key or button let go: its state becomes 0, but a press no read has seen yet
// still reads 3 once, so a tap shorter than a frame is not lost.
void release_input(int32_t code);

// A state as stored, leaving the press mark alone (the core's own reads).
int32_t stored_input_state(int32_t code);

// Adds to a state in one step (the wheel total), without the read mark rule.
void add_to_input_state(int32_t code, int32_t delta);

// Zeroes the states of the keys (0 to 255) and of the system mouse buttons (510 to 517).
void ClearInputStates();
// Zeroes both tables and forgets raw input (a new run).
void reset_input_tables();

// A pointer event of the system mouse (types 2, 4, 5, 6): its position mapped into
// program coordinates (a wheel event already carries them), its previous position
// filled in, the pointer's codes written, then dispatched; returns the dispatch result.
int32_t PreparePointerEvent(CoreEvent event);

// The system pointer's last position in program coordinates (what a wheel event reports).
void last_pointer_position(int32_t& x, int32_t& y);

}  // namespace mirvo::platform
