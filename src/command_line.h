// The executable's own command line: which game folder runs, what the program
// receives, and the usage and version texts.
#pragma once

#include <string>

namespace mirvo::launch {

struct Launch {
    enum class Action { Run, Help, Version, Refuse };
    Action action = Action::Run;
    std::string game_folder;        // absolute, with a trailing '/'
    std::string program_arguments;  // the command line the program receives
    std::string problem;            // with Refuse: what to fix, one line
};

// `mirvo [--game DIR | DIR] [arguments for the game...]`. Without a folder the game
// is the one the executable was started from. "--help" and "--version" as the first
// argument for the game are answered here unless the game's prog.xml sets
// game_handles_help="1" in its APPLICATION node.
Launch read_command_line(int argc, char** argv);

std::string usage_text();
std::string version_text();

}  // namespace mirvo::launch
