// The search paths: the ordered list of prefixed folders along which relative names
// are looked up, its interface slots and the locator that font generation uses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mirvo/types.h"

namespace mirvo::fs {

// Interface slots 28 to 31.
void AddSearchPath(const char* name, bool8 first);
void RemoveSearchPath(const char* name);
const char* GetSearchPath(int32_t index);
int32_t GetSearchPathCount();

// The list as it is now, first searched first.
std::vector<std::string> search_paths();
// Empties the list (a new run in the same process).
void clear_search_paths();
// Adds "res://" and then "user://", each at the front (end of pre-initialisation).
void add_default_search_paths();

// The first search path + name that opens for reading; when must_exist is false and
// none does, the first where a new file could be created. The result lives in a ring
// of 16 buffers of its own; null when no search path qualifies.
const char* locate_in_search_paths(const char* name, bool must_exist);

// The host path that a write to `name` goes to, the one check every writer of a
// named file passes: a name OpenFile accepts, prefixed "res" or "user" (its host
// path), or relative (where the search paths would create it). Empty for anything
// else, so no name can reach a file outside the game's and the user's folders.
std::string writable_host_path(const char* name);

}  // namespace mirvo::fs
