/*
 * Keeps a process-wide list of console command names in a function-local static vector, in the
 * order added, skipping null, empty and duplicate names; clearing empties it.
 */
#include "console/console_commands.h"

#include <string>

namespace mirvo::console {

namespace {
std::vector<std::string>& commands() {
    static std::vector<std::string> names;
    return names;
}
}  // namespace

void add_console_command(const char* text) {
    if (text == nullptr || *text == '\0') return;
    for (const std::string& name : commands())
        if (name == text) return;
    commands().emplace_back(text);
}

const std::vector<std::string>& console_commands() { return commands(); }

void clear_console_commands() { commands().clear(); }

}  // namespace mirvo::console
