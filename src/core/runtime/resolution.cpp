// Screen size. Until resolution lists and autoscaling are built, the program's own
// size and window mode are taken as they are.
#include "runtime/resolution.h"

#include "runtime/core_state.h"

namespace mirvo::runtime {

void read_desktop_size() {}

void select_resolution(bool windowed) {
    ProgramInterface* prog = program();
    ParameterBlock& requested = core().requested_parameters;
    requested.width = prog->width;
    requested.height = prog->height;
    requested.windowed = windowed ? 1 : 0;
}

void settle_program_size() {}

void setup_autoscaling() {}

void ScreenToProgram(int32_t&, int32_t&) {}

}  // namespace mirvo::runtime
