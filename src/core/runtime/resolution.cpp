// The desktop record, the program size and orientation settled at start-up, and
// the small helpers of the requested video mode.
#include "runtime/resolution.h"

#include "host/host.h"
#include "platform/core_context.h"
#include "runtime/core_state.h"
#include "runtime/log.h"

namespace mirvo::runtime {

// Resets the whole desktop record, so the native size, orientation and fixed_resolution return to
// their defaults before the screen size is read; the platform context is then pointed at the
// record kept in CoreState.
void ReadDesktopSize() {
    CoreState& state = core();
    state.desktop = DesktopInfo{};
    host::ScreenSize screen = host::current().screen_size();
    state.desktop.screen_width = screen.width;
    state.desktop.screen_height = screen.height;
    platform::core_context().desktop = &state.desktop;
}

void select_resolution(bool windowed) {
    // The program may have changed its block during the parameter check: the choice
    // starts from what it asks for now, which also stands when nothing is chosen.
    if (const ProgramInterface* prog = program()) core().requested_parameters = prog->parameters;
    // A forced build variant makes the choice forcing, which skips the aspect pass and takes the
    // first usable entry without asking whether it is supported.
    MVI_SelectOptimalResolution(windowed, !core().boot.forced_variant.empty());
}

void SettleProgramSize() {
    CoreState& state = core();
    ProgramInterface* prog = program();
    if (prog == nullptr) return;
    DesktopInfo& desktop = state.desktop;
    // A forced resolution from the boot configuration replaces the boot size first and, further
    // down, keeps the program's size from moving the native size.
    if (state.boot.forced_resolution) {
        state.boot_width = state.boot.forced_width;
        state.boot_height = state.boot.forced_height;
    }

    // Example: a reference size of 720x1280 gives portrait; equal sides give landscape right, as
    // does any wider size.
    state.current_orientation = prog->reference_width < prog->reference_height
                                    ? MV_ORIENTATION_PORTRAIT
                                    : MV_ORIENTATION_LANDSCAPE_RIGHT;
    // A square screen counts as portrait here, because the test is >=.
    desktop.device_orientation = desktop.screen_height >= desktop.screen_width
                                     ? MV_ORIENTATION_PORTRAIT
                                     : MV_ORIENTATION_LANDSCAPE_LEFT;
    if (desktop.native_width == 0 || desktop.native_height == 0) {
        desktop.native_width = state.boot_width;
        desktop.native_height = state.boot_height;
    }
    // A zero width or height makes the program take the boot size, which the forced resolution may
    // have set above.
    if (prog->width == 0 || prog->height == 0) {
        Print("Important parameter is 0: width=%d height=%d override=%d. Forcing override.",
              prog->width, prog->height, 0);
        prog->width = state.boot_width;
        prog->height = state.boot_height;
        Print("Parameters after override: width=%d height=%d override=%d.", prog->width,
              prog->height, 0);
    }
    if (!state.boot.forced_resolution) {
        // Without a forced resolution the program's size wins: it becomes both the native and the
        // boot size, and the device orientation is recomputed from it, so 1280x720 gives landscape
        // left.
        desktop.native_width = state.boot_width = prog->width;
        desktop.native_height = state.boot_height = prog->height;
        desktop.device_orientation =
            prog->width < prog->height ? MV_ORIENTATION_PORTRAIT : MV_ORIENTATION_LANDSCAPE_LEFT;
    }
    Print("Program orientation: %s.", orientation_name(state.current_orientation));
    Print("Native device screen buffer orientation: %s.",
          orientation_name(desktop.device_orientation));
}

const char* orientation_name(int32_t code) {
    switch (code) {
        case MV_ORIENTATION_PORTRAIT:
        case MV_ORIENTATION_PORTRAIT_FLIPPED:
            return "PORTRAIT";
        case MV_ORIENTATION_LANDSCAPE_LEFT:
        case MV_ORIENTATION_LANDSCAPE_RIGHT:
            return "LANDSCAPE";
        default:
            return "UNKNOWN";
    }
}

void RestoreRequestedMode() {
    // Only width, height and window mode are copied back. SetVideoMode calls this when no mode
    // could be set, so those three requested fields match the applied ones again.
    if (program() == nullptr) return;
    CoreState& state = core();
    state.requested_parameters.width = state.applied_parameters.width;
    state.requested_parameters.height = state.applied_parameters.height;
    state.requested_parameters.windowed = state.applied_parameters.windowed;
}

void follow_back_buffer_size() {
    CoreState& state = core();
    DesktopInfo& desktop = state.desktop;
    const ParameterBlock& applied = state.applied_parameters;
    // A zero or negative applied side also leaves the native size unchanged.
    if (desktop.fixed_resolution || applied.width <= 0 || applied.height <= 0) return;
    desktop.native_width = applied.width;
    desktop.native_height = applied.height;
    desktop.device_orientation =
        applied.width < applied.height ? MV_ORIENTATION_PORTRAIT : MV_ORIENTATION_LANDSCAPE_LEFT;
}

void allow_all_resolutions() {
    // SetVideoMode reads this flag: a windowed request then skips the list and is marked pending
    // at the size asked for.
    core().allow_all_resolutions = true;
}

}  // namespace mirvo::runtime
