// The input tables. Each entry is one aligned 32-bit word that input libraries and
// program threads may write while the main thread reads, so no lock is taken.
#include "platform/input_state.h"

#include <array>
#include <atomic>

#include "platform/raw_input.h"
#include "runtime/program_binding.h"
#include "runtime/resolution.h"

namespace mirvo::platform {

namespace {
std::array<std::atomic<int32_t>, kInputCodes> g_states{};
std::array<std::atomic<float>, kInputCodes> g_values{};
// A press released before any read: the next read still gives 3 once.
std::array<std::atomic<bool>, 800> g_tapped{};

bool valid(int32_t code) { return code >= 0 && code < kInputCodes; }
}  // namespace

int32_t GetInputState(int32_t code) {
    if (!valid(code)) return 0;
    // Bit 0 marks a press not read yet: the first read after a press gives 3, later
    // ones 2. Codes from 800 up keep what was written.
    // A press released before it was read reads 3 once, then the released state.
    if (code < 800) {
        const int32_t state = g_states[static_cast<size_t>(code)].fetch_and(~1, std::memory_order_relaxed);
        if (g_tapped[static_cast<size_t>(code)].exchange(false, std::memory_order_relaxed)) return 3;
        return state;
    }
    return g_states[static_cast<size_t>(code)].load(std::memory_order_relaxed);
}

int32_t stored_input_state(int32_t code) {
    return valid(code) ? g_states[static_cast<size_t>(code)].load(std::memory_order_relaxed) : 0;
}

void SetInputState(int32_t code, int32_t state) {
    if (!valid(code)) return;
    if (code < 800) g_tapped[static_cast<size_t>(code)].store(false, std::memory_order_relaxed);
    g_states[static_cast<size_t>(code)].store(state, std::memory_order_relaxed);
}

void release_input(int32_t code) {
    if (!valid(code)) return;
    const int32_t state = g_states[static_cast<size_t>(code)].exchange(0, std::memory_order_relaxed);
    if (code < 800 && (state & 1) != 0) g_tapped[static_cast<size_t>(code)].store(true, std::memory_order_relaxed);
}

float GetInputValue(int32_t code) {
    return valid(code) ? g_values[static_cast<size_t>(code)].load(std::memory_order_relaxed) : 0.0f;
}

void SetInputValue(int32_t code, float value) {
    if (valid(code)) g_values[static_cast<size_t>(code)].store(value, std::memory_order_relaxed);
}

void add_to_input_state(int32_t code, int32_t delta) {
    if (valid(code)) g_states[static_cast<size_t>(code)].fetch_add(delta, std::memory_order_relaxed);
}

void ClearInputStates() {
    for (int32_t code = 0; code <= 255; ++code) SetInputState(code, 0);
    for (int32_t code = 510; code <= 517; ++code) SetInputState(code, 0);
}

void reset_input_tables() {
    for (auto& state : g_states) state.store(0, std::memory_order_relaxed);
    for (auto& value : g_values) value.store(0.0f, std::memory_order_relaxed);
    for (auto& tapped : g_tapped) tapped.store(false, std::memory_order_relaxed);
    forget_raw_input();
}

int32_t PreparePointerEvent(CoreEvent event) {
    const int32_t pointer = event.arg.i & 0xFF;
    int32_t x = event.x.i;
    int32_t y = event.y.i;
    // The wheel carries the last position, which is already in program coordinates.
    if (event.type != MV_EVENT_WHEEL) runtime::ScreenToProgram(x, y);
    event.x.i = x;
    event.y.i = y;

    const int32_t last_x = 524 + 20 * pointer;
    const int32_t last_y = 525 + 20 * pointer;
    event.prev_x = runtime::truncate_to_int32(GetInputValue(last_x));
    event.prev_y = runtime::truncate_to_int32(GetInputValue(last_y));
    SetInputValue(last_x, static_cast<float>(x));
    SetInputValue(last_y, static_cast<float>(y));

    if (pointer == 0) {
        SetInputState(504, x);
        SetInputState(505, y);
        SetInputValue(504, static_cast<float>(x));
        SetInputValue(505, static_cast<float>(y));
        // 510 marks any press of the system mouse as held but not new (2); the window
        // procedure then writes the pressed button's own state.
        if (event.type == MV_EVENT_BUTTON_DOWN) SetInputState(510, 2);
        if (event.type == MV_EVENT_BUTTON_UP) release_input(510);
    }
    return runtime::dispatch_event(event);
}

void last_pointer_position(int32_t& x, int32_t& y) {
    x = runtime::truncate_to_int32(GetInputValue(524));
    y = runtime::truncate_to_int32(GetInputValue(525));
}

}  // namespace mirvo::platform
