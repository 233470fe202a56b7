// The developer console's command names, added by the program; the console's Tab
// completion offers them.
#pragma once

#include <string>
#include <vector>

namespace mirvo::console {

// Adds one command name; null, empty and names already held are ignored. Main thread.
void add_console_command(const char* text);

const std::vector<std::string>& console_commands();

// Forgets every name, at shutdown.
void clear_console_commands();

}  // namespace mirvo::console
