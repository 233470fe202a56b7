// The process entry point of the core and Quit.
#include <string>

#include "host/host.h"
#include "mirvo/levels.h"
#include "runtime/core_state.h"
#include "runtime/lifecycle.h"
#include "runtime/log.h"

namespace mirvo::runtime {

int run_core(const char* command_line) {
    host::current().raise_timer_resolution();
    // The command line is copied into the core state once pre-initialisation has
    // reset it; keep it here until then.
    std::string line = command_line != nullptr ? command_line : "";
    core().command_line = line;
    if (!pre_initialise()) {
        // The log is pointed to only when one was written (a failed binding comes
        // before the log opens); either way the start failed.
        const bool log_written = log_is_open() && !log_file_name().empty();
        ShowPopup(MV_LEVEL_ERROR,
                  log_written ? "Failed to initialize the application. You can try the following: 1) "
                                "Reboot your system, 2) Update your drivers, 3) Restart the "
                                "application.\n\nSee generated log for details."
                              : "Failed to initialize the application. You can try the following: 1) "
                                "Reboot your system, 2) Update your drivers, 3) Restart the "
                                "application.");
        return 1;
    }
    return main_routine();
}

bool threads_outlived_shutdown() { return core().threads_outlived_shutdown; }

void Quit() {
    core().quit = true;
    if (ProgramInterface* prog = program()) prog->quit_requested = 1;
}

}  // namespace mirvo::runtime
