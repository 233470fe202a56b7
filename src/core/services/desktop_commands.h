// Desktop services offered as commands: the clipboard, links and mail, the region,
// raw input, and the file, edit and properties dialogs.
#pragma once

#include <vector>

#include "host/desktop_services.h"

namespace mirvo::services {

// The result text, or null (also for a command that has no text to give).
const char* desktop_command(const char* name, const char* argument);

// The most bytes of a filter list that are read, its double zero included.
inline constexpr size_t kFilterListLimit = 4096;

// A file dialog's filter list as games give it: pairs of description and patterns
// (separated by ';'), each text ending in a zero byte, the list in a second one.
// Nothing past the double zero is read, nor past `size` bytes. A list whose double
// zero does not come within them, or that holds a byte that belongs to no text, is
// refused whole: no filters, and `refused` (when given) set.
std::vector<host::FileFilter> parse_filter_list(const char* list, size_t size = kFilterListLimit,
                                                bool* refused = nullptr);

// The text an edit dialog starts with: backspace, tab, line feed, carriage return,
// double quote and backslash written as backslash escapes.
std::string escape_for_editing(const char* text);

}  // namespace mirvo::services
