// The mirvo executable: picks the game folder from its command line, runs the core
// on the real host with the rest of it and tells where the run's log file is.
#include <cstdio>
#include <string>

#include "command_line.h"
#include "fs/roots.h"
#include "host/linux/linux_host.h"
#include "host/linux/fatal_signals.h"
#include "host/linux/signals.h"
#include "runtime/lifecycle.h"
#include "runtime/log.h"

int main(int argc, char** argv) {
    mirvo::host::install_fatal_signal_handlers();
    mirvo::host::start_signal_handling([](int signal, const char* why) {
        char line[128];
        std::snprintf(line, sizeof line, "Signal %d %s: ending at once.", signal, why);
        if (mirvo::runtime::log_is_open()) mirvo::runtime::record_last_line(line);
    });
    const mirvo::launch::Launch launch = mirvo::launch::read_command_line(argc, argv);
    switch (launch.action) {
        case mirvo::launch::Launch::Action::Help:
            std::fputs(mirvo::launch::usage_text().c_str(), stdout);
            return 0;
        case mirvo::launch::Launch::Action::Version:
            std::fputs(mirvo::launch::version_text().c_str(), stdout);
            return 0;
        case mirvo::launch::Launch::Action::Refuse:
            std::fprintf(stderr, "mirvo: %s\n", launch.problem.c_str());
            return 1;
        case mirvo::launch::Launch::Action::Run:
            break;
    }
    mirvo::host::LinuxHost host;
    host.set_game_folder(launch.game_folder);
    mirvo::host::install(&host);
    int code = mirvo::runtime::run_core(launch.program_arguments.c_str());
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
