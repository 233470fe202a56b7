// The mirvo executable: runs the core on the real host with the process's command
// line and tells where the run's log file is.
#include <cstdio>
#include <string>

#include "fs/roots.h"
#include "host/linux/linux_host.h"
#include "host/linux/fatal_signals.h"
#include "host/linux/signals.h"
#include "runtime/lifecycle.h"
#include "runtime/log.h"

namespace {

// The program receives the command line as one text, without the executable's
// name; arguments with spaces are quoted so the program can split it again.
std::string join_arguments(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (!line.empty()) line += ' ';
        if (argument.find(' ') != std::string::npos) argument = "\"" + argument + "\"";
        line += argument;
    }
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    mirvo::host::install_fatal_signal_handlers();
    mirvo::host::start_signal_handling([](int signal, const char* why) {
        char line[128];
        std::snprintf(line, sizeof line, "Signal %d %s: ending at once.", signal, why);
        if (mirvo::runtime::log_is_open()) mirvo::runtime::record_last_line(line);
    });
    mirvo::host::LinuxHost host;
    mirvo::host::install(&host);
    std::string command_line = join_arguments(argc, argv);
    int code = mirvo::runtime::run_core(command_line.c_str());
    std::string log_file = mirvo::runtime::log_file_name();
    if (!log_file.empty()) {
        const std::string path = mirvo::fs::host_path(log_file);
        if (int missing = mirvo::runtime::log_lines_not_written(); missing > 0)
            std::fprintf(stderr, "mirvo: log %s is incomplete: %d lines could not be written\n",
                         path.c_str(), missing);
        else
            std::fprintf(stderr, "mirvo: log written to %s\n", path.c_str());
    }
    // Threads of the program still run: ending normally would unmap the program
    // library and run destructors (SDL's among them) under them.
    if (mirvo::runtime::threads_outlived_shutdown()) host.exit_process(code);
    return code;
}
