// One frame: update when time passed, then render, under MAIN_LOOP; then the
// popups other threads raised.
#include "render/frame.h"

#include "mirvo/core_locks.h"
#include "render/renderer_init.h"
#include "runtime/core_state.h"
#include "runtime/popups.h"
#include "runtime/resolution.h"
#include "services/core_locks.h"

namespace mirvo::render {

void MVI_Frame(int32_t elapsed_ms) {
    runtime::CoreState& state = runtime::core();
    if (!state.init_done) return;
    ProgramInterface* prog = runtime::program();
    {
        services::CoreLockGuard guard(MV_LOCK_MAIN_LOOP);
        float seconds = static_cast<float>(elapsed_ms) * 0.001f;
        if (prog != nullptr) {
            if (elapsed_ms > 0 && prog->update != nullptr) prog->update(seconds);
            if (prog->render != nullptr) prog->render(seconds);
        }
        // Between frames: a new video mode, then the scaling for the screen as it is now.
        if (state.reinit_pending) ApplyReInit();
        runtime::UpdateScreenScaling();
    }
    runtime::show_pending_popups();
}

}  // namespace mirvo::render
