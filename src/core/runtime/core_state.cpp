// The process-wide core state record and the bound program.
#include "runtime/core_state.h"

#include <atomic>

#include "data/dataman.h"
#include "platform/input_state.h"

namespace mirvo::runtime {

namespace {
CoreState g_core;
std::atomic<ProgramInterface*> g_program{nullptr};  // program threads read it (Quit)
}  // namespace

CoreState& core() { return g_core; }

void reset_core_state() {
    g_core.~CoreState();
    new (&g_core) CoreState();
    g_program = nullptr;
    platform::reset_input_tables();
    data::reset_dataman_files();  // the configuration files are read afresh each run
}

ProgramInterface* program() { return g_program; }
void set_program(ProgramInterface* program) { g_program = program; }

}  // namespace mirvo::runtime
