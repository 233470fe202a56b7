// Desktop services offered as commands: the clipboard, links and mail, the region,
// raw input, and the file, edit and properties dialogs.
#pragma once

#include <vector>

#include "host/desktop_services.h"

namespace mirvo::services {

// The result text, or null (also for a command that has no text to give).
const char* desktop_command(const char* name, const char* argument);

// A file dialog's filter list as games give it: pairs of description and patterns
// (separated by ';'), each text ending in a zero byte, the list in a second one. The
// scan stops at the double zero, at a byte that belongs to no text (the list was
// not closed), and after 4096 bytes.
std::vector<host::FileFilter> parse_filter_list(const char* list);

// The text an edit dialog starts with: backspace, tab, line feed, carriage return,
// double quote and backslash written as backslash escapes.
std::string escape_for_editing(const char* text);

}  // namespace mirvo::services
