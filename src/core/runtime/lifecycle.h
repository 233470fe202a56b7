// The core's life: the entry point, pre-initialisation, initialisation, the paced
// main loop and the ordered shutdown.
#pragma once

#include <cstdint>

#include "runtime/core_state.h"

namespace mirvo::runtime {

// The process entry: runs the core and returns the process exit code (0 after a
// normal run or a failed pre-initialisation, 1 after a failed initialisation).
int run_core(const char* command_line);
// After run_core: program threads outlived the shutdown, so the caller must end the
// process at once (host exit_process) rather than run static destructors under them.
bool threads_outlived_shutdown();

// Interface slot 22: the loop ends after the current frame.
void Quit();

// The steps, in the order the entry runs them.
bool pre_initialise();
bool initialise();
int main_routine();
void shutdown();

}  // namespace mirvo::runtime
