// Re-initialisation for a new video mode, applied by the frame between frames, and
// the wait of worker threads for a renderer that is being replaced.
#include "mirvo/core_locks.h"
#include "mirvo/event.h"
#include "mirvo/levels.h"
#include "platform/implementation_libraries.h"
#include "platform/input_state.h"
#include "platform/main_window.h"
#include "render/renderer_init.h"
#include "runtime/core_state.h"
#include "runtime/log.h"
#include "runtime/program_binding.h"
#include "runtime/resolution.h"
#include "services/core_locks.h"
#include "services/time.h"

namespace mirvo::render {

namespace {

// after is 0 before the mode change and 1 once it is done; ReInit sends both around its work.
void post_reinit_event(int32_t after) {
    CoreEvent event{};
    event.type = MV_EVENT_REINIT;
    event.arg.i = after;
    runtime::dispatch_event(event);
}

// Without a bound program nothing is copied.
void copy_mode_to_program(const ParameterBlock& block) {
    if (ProgramInterface* prog = runtime::program()) {
        prog->width = block.width;
        prog->height = block.height;
        prog->windowed = block.windowed;
    }
}

// The program asked for sound after starting without it: the sound back end is
// started now, with the same outcome lines as at initialisation.
void start_sound_after_no_sound() {
    if (platform::start_sound_library()) {
        runtime::Log(MV_LEVEL_SYSTEM, "SoundImp initialized.");
    } else {
        runtime::Log(MV_LEVEL_WARNING, "No Sound Implementation available.");
    }
}

}  // namespace

void ApplyReInit() {
    runtime::CoreState& state = runtime::core();
    // Cleared first, so a request made during this call is kept for a later one.
    state.reinit_pending = false;
    ParameterBlock& requested = state.requested_parameters;
    ParameterBlock& applied = state.applied_parameters;
    // Both blocks are normalised before comparing, so a fullscreen request below 640x480 is
    // compared as windowed. If it then equals the applied mode, nothing is reinitialised.
    normalise_parameters(requested);
    normalise_parameters(applied);

    // Only the change from no sound to sound is acted on here.
    if (applied.no_sound && !requested.no_sound) {
        // Marked in the applied block first, so the sound back end starts once and is
        // handed the parameters it now runs with.
        applied.no_sound = requested.no_sound;
        start_sound_after_no_sound();
        if (ProgramInterface* prog = runtime::program()) prog->no_sound = requested.no_sound;
    }

    // Only width, height and windowed decide whether the video mode is rebuilt; no_sound was
    // handled above.
    if (applied.width == requested.width && applied.height == requested.height &&
        applied.windowed == requested.windowed)
        return;
    runtime::Log(MV_LEVEL_SYSTEM, "Applying ReInit: %dx%d (%s) -> %dx%d (%s)", applied.width,
                 applied.height, applied.windowed ? "w" : "fs", requested.width, requested.height,
                 requested.windowed ? "w" : "fs");
    ReInit();
}

void ReInit() {
    runtime::CoreState& state = runtime::core();
    post_reinit_event(0);

    bool reset = false;
    {
        // Both locks are held while the renderer resets, so code taking these locks for bitmaps or
        // sounds waits until the reset is over.
        services::CoreLockGuard bitmaps(MV_LOCK_GET_BITMAP);
        services::CoreLockGuard sounds(MV_LOCK_GET_SOUND);
        RendImp* renderer = platform::renderer_imp();
        const ParameterBlock& requested = state.requested_parameters;
        reset =
            renderer != nullptr && renderer->ops->Reset(renderer, requested.width, requested.height,
                                                        requested.windowed) != 0;
        // Only a successful Reset makes the requested block the applied one, inside the locks.
        if (reset) {
            state.applied_parameters = requested;
            copy_mode_to_program(requested);
        }
    }

    if (reset) {
        platform::keep_main_window_size();
        runtime::follow_back_buffer_size();
    } else {
        // Reset failed or there is no renderer, so the renderer and window are torn down and
        // rebuilt with the requested mode.
        ShutdownRenderer();
        platform::destroy_main_window();
        state.applied_parameters = state.requested_parameters;
        copy_mode_to_program(state.requested_parameters);
        if (!platform::create_main_window()) {
            runtime::Popup(MV_LEVEL_ERROR,
                           "Reinitialization failed. Please restart the application.");
            // A window that cannot be made ends the run without the after-events.
            state.quit = true;
            return;
        }
        // When InitRenderer fails, the back-buffer size is not followed, but scaling and input are
        // still reset below.
        if (InitRenderer()) runtime::follow_back_buffer_size();
    }

    runtime::SetupAutoscale();
    runtime::UpdateScreenScaling();
    platform::ClearInputStates();

    post_reinit_event(1);
    CoreEvent size{};
    size.type = MV_EVENT_SIZE_CHANGED;
    if (const ProgramInterface* prog = runtime::program()) {
        // Casting to int16_t fits each size into one half of the event argument; without a bound
        // program both stay 0.
        size.arg.pair[0] = static_cast<int16_t>(prog->width);
        size.arg.pair[1] = static_cast<int16_t>(prog->height);
    }
    runtime::dispatch_event(size);
}

bool RegainRenderer() {
    if (platform::renderer_imp() != nullptr) return true;
    runtime::Print("Renderer implementation lost, trying to regain...\n");
    // Makes up to 10 tries 100 ms apart, about one second in all. A try succeeds only when the
    // renderer exists and is marked ready.
    for (int32_t attempt = 1; attempt <= 10; ++attempt) {
        services::Sleep(100);
        if (platform::renderer_imp() != nullptr && runtime::core().renderer_ready) {
            runtime::Print("Renderer reclaimed at try #%d.\n", attempt);
            return true;
        }
    }
    // The final answer only asks whether a renderer exists, not whether it is ready.
    return platform::renderer_imp() != nullptr;
}

}  // namespace mirvo::render
