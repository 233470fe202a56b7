// Shutdown: wait for program threads, call exit, release every resource and back
// end in a fixed order, close the log, destroy the locks.
#include "font/font_manager.h"
#include "fs/file_openers.h"
#include "fs/open_files.h"
#include "mirvo/levels.h"
#include "platform/implementation_libraries.h"
#include "platform/main_window.h"
#include "render/renderer_init.h"
#include "resources/resource_release.h"
#include "runtime/core_state.h"
#include "runtime/lifecycle.h"
#include "runtime/log.h"
#include "runtime/program_binding.h"
#include "services/core_locks.h"
#include "services/named_mutexes.h"
#include "services/threads.h"
#include "services/time.h"

namespace mirvo::runtime {

void shutdown() {
    CoreState& state = core();
    if (!state.table_built) return;

    Log(MV_LEVEL_SYSTEM, "MIRVO Shutdown.");
    Quit();

    Log(MV_LEVEL_SYSTEM, "Waiting for threads to exit... (%d threads)",
        services::running_thread_count());
    for (int poll = 0; poll < 60 && services::running_thread_count() > 0; ++poll) services::Sleep(50);
    const int32_t left = services::running_thread_count();
    if (left > 0) Log(MV_LEVEL_WARNING, "Time out: %d threads left running!", left);
    // Threads left running may still run code of the program library and hold or
    // wait for the locks and named mutexes: those stay to the end of the process.
    state.threads_outlived_shutdown = left > 0;

    ProgramInterface* prog = program();
    if (state.program_initialised && prog != nullptr && prog->exit != nullptr) prog->exit();
    state.program_initialised = false;

    // Threads left running may still get, play and release bitmaps, sounds and
    // fonts: their tables, the sound back end and the renderer stay as they are, as
    // the program library does; the process ends without releasing them.
    const bool keep_resources = state.threads_outlived_shutdown;
    if (keep_resources) {
        Log(MV_LEVEL_SYSTEM, "Keeping bitmaps, sounds, fonts and their libraries: %d threads still run.", left);
    } else {
        resources::release_all_bitmaps();
    }

    Log(MV_LEVEL_INFO, "Releasing Input Implementations.");
    platform::release_input_libraries();

    if (!keep_resources) {
        Log(MV_LEVEL_INFO, "Releasing sounds.");
        resources::release_all_sounds();

        Log(MV_LEVEL_INFO, "Releasing fonts.");
        font::release_all_fonts();

        Log(MV_LEVEL_INFO, "Releasing Sound Implementation.");
        platform::release_sound_library();

        render::ShutdownRenderer();
        platform::unload_renderer_library();
    }

    platform::destroy_main_window();

    platform::forget_input_libraries();
    if (state.threads_outlived_shutdown) {
        Log(MV_LEVEL_SYSTEM, "Keeping the program library loaded: %d threads still run in it.", left);
    } else if (!state.fallback_program) {
        unload_program();
    }

    // The file openers too: such a thread may be reading a package.
    if (!keep_resources) {
        Print("Closing File Openers...");
        fs::close_file_openers();
    }

    write_log_summary(fs::open_file_count());
    close_log();

    if (state.threads_outlived_shutdown) return;
    services::destroy_core_locks();
    services::destroy_named_mutexes();
    // The thread registry stays: see services/threads.h.
}

}  // namespace mirvo::runtime
