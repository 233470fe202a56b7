// Virtual names: prefixed ("res://", "user://", "http://") or relative, the rule a
// name must pass to be opened, and the text services on paths.
#pragma once

#include <string>
#include <string_view>

namespace mirvo::fs {

// Whether "://" occurs and starts fewer than 16 characters from the beginning.
bool has_prefix(const char* name);
bool has_prefix(std::string_view name);

// The rule OpenFile applies: not null, no leading '/', a ':' only after "res",
// "user" or "http", no "..", no backslash.
bool legal_name(const char* name);

// Raises the WARNING popup for a name that fails the rule; `operation` is the entry
// name that refused it ("OpenFile", "DeleteFile", ...).
void report_illegal_name(const char* operation, const char* name);

// The text before "://" when it is at most 16 characters long, else empty.
std::string prefix_word(std::string_view name);

// The text before the last '/', or empty when there is none.
std::string folder_part(std::string_view path);

// Removes "segment/../" pairs: each found pair's exact text is removed everywhere in
// the path, then the scan starts again.
std::string collapse_up_references(std::string path);

// Backslashes become slashes and every "/.." is removed together with the segment
// before it.
std::string normalise_host_path(std::string path);

}  // namespace mirvo::fs
