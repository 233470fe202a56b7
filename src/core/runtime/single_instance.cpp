// The single-instance rule: the first instance of a program id takes the host's
// instance lock; a later one raises the first one's window and ends.
#include "runtime/single_instance.h"

#include <cstring>
#include <string>

#include "host/host.h"
#include "runtime/core_state.h"
#include "runtime/program_binding.h"

namespace mirvo::runtime {

void enforce_single_instance() {
    ProgramInterface* prog = program();
    if (prog == nullptr || !prog->single_instance) return;
    host::Host& host = host::current();
    std::string id(prog->id, ::strnlen(prog->id, sizeof prog->id));
    if (host.open_or_create_instance_lock(id) == host::InstanceLock::Created) return;

    // Another instance runs: bring its window forward and end. Without its window
    // start-up goes on (and takes no lock).
    std::string title(prog->title, ::strnlen(prog->title, sizeof prog->title));
    if (title.size() > 511) title.resize(511);
    if (host.raise_window_titled(title)) {
        unload_program();
        host.exit_process(0);
    }
}

}  // namespace mirvo::runtime
