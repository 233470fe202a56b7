// A crash (a fault, an abort) says where it happened before the process ends: one
// line on standard error and in the log file, then the signal's own default action,
// so the exit status and the core dump stay what they would have been.
#pragma once

#include <string>

namespace mirvo::host {

// Installs the handlers for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT on an
// alternate stack (a stack overflow still reports). Call it once, early in main.
void install_fatal_signal_handlers();

// The log file the crash line is appended to as well; opened here once, so the
// handler only writes. An empty path: standard error alone.
void set_fatal_signal_log(const std::string& path);

}  // namespace mirvo::host
