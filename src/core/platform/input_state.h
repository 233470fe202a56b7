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

// Adds to a state in one step (the wheel total), without the read mark rule.
void add_to_input_state(int32_t code, int32_t delta);

// Zeroes the states of the keys (0 to 255) and of the system mouse buttons (510 to 517).
void ClearInputStates();
// Zeroes both tables (a new run).
void reset_input_tables();

// A pointer event of the system mouse (types 2, 4, 5, 6), mapped into program
// coordinates and dispatched; returns the dispatch result.
int32_t PreparePointerEvent(CoreEvent event);

}  // namespace mirvo::platform
