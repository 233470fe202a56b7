// Raw multi-mouse input: the device list and registration through the host, and
// the records of each mouse turned into its input codes and pointer events.
#include "platform/raw_input.h"

#include <cmath>
#include <cstdlib>

#include "mirvo/event.h"
#include "mirvo/levels.h"
#include "platform/input_state.h"
#include "runtime/core_state.h"
#include "runtime/log.h"
#include "runtime/resolution.h"

namespace mirvo::platform {

namespace {

// Registered mice in listing order: the handle at index i belongs to pointer n = i + 1.
struct RawInputState {
    int32_t mouse_count = 0;
    host::RawDeviceHandle mouse_handles[kMaxRawMice] = {};
    // The host's raw input; null while raw input is not set up.
    host::RawInputSource* source = nullptr;
};

// Replaced wholesale by forget_raw_input, which also nulls source, so raw_input_set_up then
// reports false.
RawInputState g_raw;

// First input code of pointer n's row: n = 1 starts at 540 and n = 10 at 720. Offsets 0 and 1 hold
// the last dx and dy, 4 and 5 the position, 10 to 17 the buttons, and 18 is set to 3 on each move.
int32_t row_base(int32_t n) {
    return 520 + 20 * n;
}

// Small movements are slowed and large ones sped up around 6 counts an axis.
double acceleration(int32_t counts) {
    // The factor is 1 at exactly 6 counts. It falls below that, to 1 - 36 * 0.005 = 0.82 at 0
    // counts and 0.92 at 2, and rises above it, to 1 + 100 * 0.005 = 1.5 at 16.
    double k = std::fabs(static_cast<double>(counts));
    double from_six = k - 6.0;
    return k >= 6.0 ? 1.0 + from_six * from_six * 0.005 : 1.0 - from_six * from_six * 0.005;
}

// Reads the position back from the integer states at offsets 4 and 5, so RawMouseMove must store
// them before it calls here; arg carries the pointer number and button carries the input code,
// which is 0 for moves.
void send_raw_event(int32_t type, int32_t n, int32_t button) {
    ProgramInterface* prog = runtime::program();
    if (prog == nullptr || prog->event == nullptr) return;
    const int32_t base = row_base(n);
    CoreEvent event{};
    event.type = type;
    event.arg.i = n;
    event.x.i = stored_input_state(base + 4);
    event.y.i = stored_input_state(base + 5);
    event.button = static_cast<int16_t>(button);
    // Straight to the program: raw pointers are already in program units and
    // never go to the console.
    prog->event(event);
}

}  // namespace

bool SetupRawInput() {
    // When raw input is already set up, the source and mouse list are kept as they are;
    // refresh_raw_input is the way to rescan.
    if (g_raw.source != nullptr) return true;
    host::RawInputSource* source = host::current().open_raw_input();
    if (source == nullptr) {
        // Each early failure resets, so no open host source or partial mouse list remains.
        ResetRawInput();
        return false;
    }
    auto devices = source->devices();
    if (!devices) {
        ResetRawInput();
        return false;
    }
    g_raw.source = source;
    g_raw.mouse_count = 0;
    // The first 10 devices are looked at, not the first 10 mice.
    for (size_t i = 0; i < devices->size() && i < static_cast<size_t>(kMaxRawMice); ++i) {
        const host::RawDevice& device = (*devices)[i];
        // A handle of 0 counts as no device, and devices that are not mice take no place in
        // mouse_handles.
        if (device.handle != 0 && device.type == host::RawDeviceType::Mouse)
            g_raw.mouse_handles[g_raw.mouse_count++] = device.handle;
    }
    uint32_t error = source->register_mice();
    // On a registration error the opened source and the found mice stay in g_raw while false is
    // returned.
    if (error != 0) {
        runtime::Log(MV_LEVEL_WARNING, "RegisterRawInputDevices_f failed: 0x%08lx\n",
                     static_cast<unsigned long>(error));
        return false;
    }
    runtime::Log(MV_LEVEL_SYSTEM, "Raw Input Register device successful: %d mice devices found.\n",
                 g_raw.mouse_count);
    return true;
}

void HandleRawInput(const host::RawMouseRecord& record) {
    if (g_raw.source == nullptr) return;  // reset and not set up again
    int32_t n = 0;
    // The search stops at the first match; n is 1-based, so 0 means the record's device is not a
    // registered mouse and the record is dropped.
    for (int32_t i = 0; i < g_raw.mouse_count && n == 0; ++i)
        if (g_raw.mouse_handles[i] == record.device) n = i + 1;
    if (n == 0) return;

    // The movement is applied first, even with zero deltas, so the button events that follow carry
    // the updated position.
    RawMouseMove(n, record.dx, record.dy);
    if (record.buttons == 0) return;
    static constexpr uint32_t kPresses[5] = {host::kRawLeftDown, host::kRawRightDown,
                                             host::kRawMiddleDown, host::kRawButton4Down,
                                             host::kRawButton5Down};
    static constexpr uint32_t kReleases[5] = {host::kRawLeftUp, host::kRawRightUp,
                                              host::kRawMiddleUp, host::kRawButton4Up,
                                              host::kRawButton5Up};
    // All presses in one record are sent before all releases, in left, right, middle, 4, 5 order,
    // as codes 510 to 514.
    for (int32_t i = 0; i < 5; ++i)
        if ((record.buttons & kPresses[i]) != 0) RawMouseButton(n, 510 + i, true);
    for (int32_t i = 0; i < 5; ++i)
        if ((record.buttons & kReleases[i]) != 0) RawMouseButton(n, 510 + i, false);
}

void RawMouseMove(int32_t n, int32_t dx, int32_t dy) {
    const int32_t base = row_base(n);
    SetInputState(base + 18, 3);
    // Without a source the speed is 10, which with the 0.1 factor makes one count one unit before
    // acceleration.
    const double speed = g_raw.source != nullptr ? g_raw.source->mouse_speed() : 10;

    // Works from the float values at offsets 4 and 5, not the integer states, so fractions
    // accumulate; at speed 10, dx = 6 moves exactly 6 units.
    double x = GetInputValue(base + 4) + speed * acceleration(dx) * dx * 0.1;
    double y = GetInputValue(base + 5) + speed * acceleration(dy) * dy * 0.1;
    SetInputValue(base, static_cast<float>(dx));
    SetInputValue(base + 1, static_cast<float>(dy));

    const ProgramInterface* prog = runtime::program();
    const double width = prog != nullptr ? prog->width : 0;
    const double height = prog != nullptr ? prog->height : 0;
    // The program may have written anything there, not-a-number included.
    x = !(x >= 0) ? 0 : x > width ? width : x;
    y = !(y >= 0) ? 0 : y > height ? height : y;
    SetInputValue(base + 4, static_cast<float>(x));
    SetInputValue(base + 5, static_cast<float>(y));

    // The integer copies are truncated from the clamped floats, so a float 12.7 appears as 12 to
    // send_raw_event.
    SetInputState(base + 4, runtime::truncate_to_int32(GetInputValue(base + 4)));
    SetInputState(base + 5, runtime::truncate_to_int32(GetInputValue(base + 5)));
    SetInputState(base, dx);
    SetInputState(base + 1, dy);
    send_raw_event(MV_EVENT_POINTER_MOVE, n, 0);
}

void RawMouseButton(int32_t n, int32_t code, bool pressed) {
    // Codes outside 510 to 517 are ignored. Code 512 of pointer 1 lands on state 540 + 12 = 552,
    // which is 3 while pressed and 0 after release.
    if (code < 510 || code > 517) return;
    SetInputState(row_base(n) + (code - 500), pressed ? 3 : 0);
    send_raw_event(pressed ? MV_EVENT_BUTTON_DOWN : MV_EVENT_BUTTON_UP, n, code);
}

void ResetRawInput() {
    // The state is cleared before the host closes its source, so g_raw never keeps a pointer to a
    // closed source.
    forget_raw_input();
    host::current().close_raw_input();
}

bool refresh_raw_input() {
    ResetRawInput();
    return SetupRawInput();
}

bool raw_input_set_up() {
    return g_raw.source != nullptr;
}
int32_t raw_mouse_count() {
    return g_raw.mouse_count;
}

void forget_raw_input() {
    g_raw = RawInputState{};
}

}  // namespace mirvo::platform
