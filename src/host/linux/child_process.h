// Starting other programs without a shell: each argument reaches the program as
// it is, whatever characters it holds.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace mirvo::host {

// The full path of an executable found along PATH; empty when there is none.
std::string find_on_path(const std::string& name);

// Starts argv[0] (looked up along PATH) with the arguments and returns at once;
// a thread of its own waits for the child so that it never lingers as a zombie.
// Returns the child's id, or -1 with `error` set.
pid_t start_detached(const std::vector<std::string>& argv, std::string& error);

struct ChildResult {
    int exit_status = -1;  // the exit code; -1 when it could not start or did not exit normally
    std::string output;    // what it wrote on its standard output
    std::string error;     // why it could not be started
};

// Runs argv[0] (looked up along PATH) to its end and collects its standard output.
ChildResult run_to_end(const std::vector<std::string>& argv);

}  // namespace mirvo::host
